#pragma once

#include "http/ihttphelper.h"
#include "imodule/imodule.h"
#include "records/feedback/feedbackrecords.h"
#include "tarsiccore_global.h"
#include "workerthreads/lifeline.h"
#include "workerthreads/workerthreads.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A user's feedback (description, contact, attachment files, the terminal's serial number) sent
// to the cloud feedback service: a token request signed with the settings "feedbackAppId" and
// "feedbackAppSecret" (the secret never leaves the signature, neither is logged), a storage
// authorisation, the attachments stored one after the other as object-storage forms (with
// progress reports), then the feedback itself with the attachments' storage keys.
//
// One feedback at a time: another one started meanwhile is refused (ERR_FEEDBACK_BUSY); the slot
// is let go with the final answer on every path, or at once by a stop (uploadFeedBackFileState
// off): the stopped feedback then makes no further progress report and ends with
// ERR_FEEDBACK_STOP_UPLOAD by itself, so a feedback started on the stop's answer runs beside its
// end. A token or authorisation reply that is not JSON, lacks its members or says "status" other
// than 0 ends the feedback with ERR_GET_TOKEN or ERR_GET_OSSINFO (the latter with the service's
// "errmsg" when it gave one).
//
// The feedback's threads (its progress thread, the HTTP answers) hold the feedback's own state
// and reach the module only through its lifeline, which says "gone" once the module is being
// destroyed. The destructor stops the feedbacks under way (the one holding the slot and the
// stopped ones not yet ended), joins the progress threads (destroyed on one, from inside a
// progress report, it lets them go) and ends each with the stop (ERR_FEEDBACK_STOP_UPLOAD) unless
// it has answered finally, made with no lock held.
class TARSIC_EXPORT Feedback : public IModule {
public:
    Feedback(ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& http);
    ~Feedback() override;
    Feedback(const Feedback&) = delete;
    Feedback& operator=(const Feedback&) = delete;

    // Request {"sn", "description", "contact", "attacheds": [{"dir": path}]}, run under the
    // request guard. Progress (0, status 7) while attachments are stored, then one final
    // answer: without attachments the service's reply to the feedback as it came; with them
    // (0, the reply with "status" 8), or (2042, the reply) when the service refused it.
    void uploadFeedbackInfo(const std::string& json, ResultCallback callback);
    // Request {"state"}: true or 1 lets feedback transfers run, false or 0 (also an empty or
    // unreadable request) stops them (2106). Answers (0, "Success") at once.
    void uploadFeedBackFileState(const std::string& json, ResultCallback callback);

    // The compact JSON of {"m_curBytes", "m_totalBytes", "status"}.
    static std::string getCallbackData(std::int32_t current, std::int32_t total, int status);
    // The feedback body: description, contact and one {"type": extension, "dir": storage key}
    // per attachment, the key being dir + "/" + timeStamp + "-" + the file's own name.
    static std::string parseFeedBackInfo(
        const ns::FeedBackInfo& info, const std::string& dir, const std::string& timeStamp);

    static constexpr const char* appIdKey = "feedbackAppId";
    static constexpr const char* appIdDefault = "tarsicfbk";
    static constexpr const char* appSecretKey = "feedbackAppSecret";
    static constexpr const char* appSecretDefault = "changeme00000000";

private:
    struct Run;

    // The steps run while the HTTP answer pins the module; each returns what the host is to
    // hear, made once the module is let go.
    using After = Lifeline<Feedback>::After;

    void handle(const std::string& json, ResultCallback callback);
    After requestAuthorisation(const std::shared_ptr<Run>& run, const std::string& reply);
    After authorised(const std::shared_ptr<Run>& run, const std::string& reply);
    After attachmentStored(
        const std::shared_ptr<Run>& run, unsigned short code, const std::string& text);
    After postFeedback(const std::shared_ptr<Run>& run, bool passReplyOn);
    static void watchProgress(const std::shared_ptr<Run>& run);
    // Frees the feedback slot; the final answer is made by the caller.
    After end(const std::shared_ptr<Run>& run, unsigned short code, const std::string& text);
    // The run holds the slot (or its stopped place) no longer.
    void letGo(const std::shared_ptr<Run>& run);

    IHttpHelper& m_http;
    // The feedback that holds the slot, which the host's switch and the destructor reach, and
    // the stopped ones that have not ended yet, which the destructor ends.
    std::mutex m_currentMutex;
    std::shared_ptr<Run> m_current;
    std::vector<std::shared_ptr<Run>> m_stopped;
    Lifeline<Feedback> m_lifeline;
    // Last member: its threads are joined before anything they use goes away.
    WorkerThreads m_threads;
};
