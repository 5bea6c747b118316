#include "feedback/feedback.h"

#include "errortext/errortext.h"
#include "feedbackservice/feedbackservice.h"
#include "filehelper/filehelper.h"
#include "logmask/logtext.h"
#include "quiltime/quiltime.h"
#include "records/cloud/cloudrecords.h"
#include "records/feedbacklog/feedbacklogrecords.h"
#include "records/ossusage/ossusagerecords.h"
#include "records/transfer/transferrecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "workerthreads/runreports.h"

#include <nlohmann/json.hpp>

#include <QDebug>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int uploadProgressStatus = 7;
constexpr std::int32_t feedbackSentStatus = 8;

// The text after the last occurrence of the mark (the whole text when there is none).
std::string after(const std::string& text, char mark)
{
    const std::size_t at = text.rfind(mark);
    return at == std::string::npos ? text : text.substr(at + 1);
}

constexpr const char* logName = "Feedback";

} // namespace

struct Feedback::Run : RunReports {
    using RunReports::RunReports;

    ns::FeedBackInfo info;
    std::string timeStamp;
    std::string appId;
    ns::GetOssUploadAuthInfo headers;
    ns::GetOssUploadAuthInfoResponse auth;
    std::vector<std::int32_t> fileSizes;
    std::int32_t total = 0;
    std::atomic<std::int32_t> uploadedBytes {0};
    std::atomic<std::int32_t> fileIndex {0};
    std::atomic<bool> storing {false}; // the progress thread runs while it is set
    // The feedback's own HTTP helper: its switch and progress are this feedback's alone.
    std::shared_ptr<IHttpHelper> http;

    // Ends the progress reports and the progress thread: only the final answer is left.
    void endReports()
    {
        storing = false;
        wake();
        endProgress();
    }
    // Ends the storage posts, running or still to come, and the progress thread.
    void halt()
    {
        endReports();
        http->stopUploadFile(false);
        http->terminateHttp();
    }
};

Feedback::Feedback(ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& http)
    : IModule(requester, dataManager)
    , m_http(http)
    , m_lifeline(*this)
{
}

Feedback::~Feedback()
{
    // The HTTP answers find the module gone from here on; a step under way on another thread is
    // waited for.
    m_lifeline.release();
    // The feedback under way is stopped, then the progress thread joined (let go when the
    // module ends on it).
    std::vector<std::shared_ptr<Run>> runs;
    m_threads.end([this, &runs] {
        {
            std::lock_guard<std::mutex> lock(m_currentMutex);
            runs.swap(m_stopped);
            if (m_current)
                runs.push_back(std::move(m_current));
        }
        for (const std::shared_ptr<Run>& run : runs)
            run->halt();
    });
    // The feedbacks under way end with the stop; on one of their own threads, inside one of
    // their reports, the answer follows that report.
    for (const std::shared_ptr<Run>& run : runs)
        run->report(ERR_FEEDBACK_STOP_UPLOAD, descriptionWithError(ERR_FEEDBACK_STOP_UPLOAD), true);
}

std::string Feedback::getCallbackData(std::int32_t current, std::int32_t total, int status)
{
    nlohmann::json j;
    ns::to_json(j, ns::ProgressWithStatus {current, total, status});
    return j.dump();
}

std::string Feedback::parseFeedBackInfo(
    const ns::FeedBackInfo& info, const std::string& dir, const std::string& timeStamp)
{
    ns::FeedBackUploadInfo body;
    body.description = info.description;
    body.contact = info.contact;
    for (const ns::Attacheds& attached : info.attacheds)
        body.attacheds.push_back(ns::AttachedsInfo {
            after(attached.dir, '.'), dir + "/" + timeStamp + "-" + after(attached.dir, '/')});
    nlohmann::json j;
    ns::to_json(j, body);
    return j.dump();
}

void Feedback::uploadFeedBackFileState(const std::string& json, ResultCallback callback)
{
    ns::FeedBackState state;
    try {
        const nlohmann::json request = nlohmann::json::parse(json);
        // Hosts write the switch as a number (0 stops, 1 allows) as well as a boolean.
        if (request.is_object() && request.contains("state") && request["state"].is_number())
            state.state = request["state"] != 0;
        else
            ns::from_json(request, state);
    } catch (const std::exception& e) {
        TLOG_ERROR("Feedback::uploadFeedBackFileState unreadable request, transfers stop: {}",
            LogText::parseError(e.what()));
        state.state = false;
    }
    std::shared_ptr<Run> stopped;
    {
        // The switch of the feedback under way; the next one starts with transfers allowed.
        std::lock_guard<std::mutex> lock(m_currentMutex);
        if (m_current) {
            m_current->http->stopUploadFile(state.state);
            // A stopped feedback lets the slot go now and ends with ERR_FEEDBACK_STOP_UPLOAD by
            // itself (what is being stored completes first): a feedback started on this answer
            // runs.
            if (!state.state) {
                stopped = std::move(m_current);
                m_stopped.push_back(stopped);
            }
        }
    }
    if (stopped)
        stopped->endReports();
    if (callback)
        callback(0, descriptionWithError(ERR_SUCCESS).c_str());
}

void Feedback::uploadFeedbackInfo(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback cb) { handle(data, std::move(cb)); }, json,
        std::move(callback));
}

void Feedback::handle(const std::string& json, ResultCallback callback)
{
    TLOG_INFO("Feedback::uploadFeedbackInfo start");
    auto run = std::make_shared<Run>(callback);
    // Made before the claim, so that a stop finds the switch of every claimed feedback.
    run->http = m_http.newRun();
    bool claimed = false;
    {
        std::lock_guard<std::mutex> lock(m_currentMutex);
        claimed = !m_current;
        if (claimed)
            m_current = run;
    }
    if (!claimed) {
        TLOG_ERROR("Feedback::uploadFeedbackInfo refused, another feedback is under way");
        callback(ERR_FEEDBACK_BUSY, "feedback already running");
        return;
    }
    try {
        if (!TarsicCommon().hasInternet()) {
            end(run, ERR_NETWORK_CONNECT_FAILED,
                descriptionWithError(ERR_NETWORK_CONNECT_FAILED))();
            return;
        }
        run->timeStamp = std::to_string(QuilTime::getCurrentMilliseconds() / 1000);
        // A request that is not JSON ends here, through the guard's answer (16).
        ns::from_json(nlohmann::json::parse(json), run->info);
        for (const ns::Attacheds& attached : run->info.attacheds) {
            const auto size = static_cast<std::int32_t>(FileHelper::getFileSize(attached.dir));
            run->fileSizes.push_back(size);
            run->total += size;
        }
        const FeedbackService service(appIdKey, appIdDefault, appSecretKey, appSecretDefault);
        run->appId = service.appId();
        service.requestToken(*run->http, run->info.sn,
            m_lifeline.callback(
                [run](Feedback& self, unsigned short code, const std::string& reply) {
                    if (code != 0)
                        return self.end(run, code, reply);
                    return self.requestAuthorisation(run, reply);
                }));
    } catch (...) {
        // The guard answers the exception; the feedback is over.
        letGo(run);
        throw;
    }
}

Feedback::After Feedback::requestAuthorisation(
    const std::shared_ptr<Run>& run, const std::string& reply)
{
    std::string token;
    if (!FeedbackService::readToken(reply, token, logName))
        return end(run, ERR_GET_TOKEN, descriptionWithError(ERR_GET_TOKEN));
    run->headers = FeedbackService::tokenHeaders(run->appId, token, run->info.sn);
    FeedbackService::requestAuthorisation(*run->http, run->headers, "",
        m_lifeline.callback([run](Feedback& self, unsigned short code, const std::string& answer) {
            if (code != 0)
                return self.end(run, code, answer);
            return self.authorised(run, answer);
        }));
    return {};
}

Feedback::After Feedback::authorised(const std::shared_ptr<Run>& run, const std::string& reply)
{
    const bool attachments = !run->info.attacheds.empty();
    if (!FeedbackService::readAuthorisation(reply, run->auth, attachments, logName))
        return end(run, ERR_GET_OSSINFO,
            run->auth.errmsg.empty() ? descriptionWithError(ERR_GET_OSSINFO) : run->auth.errmsg);
    if (!attachments)
        return postFeedback(run, true);
    run->storing = true;
    if (!m_threads.start("Feedback progress", [run] { watchProgress(run); }))
        return end(run, ERR_COMMON, "cannot start the feedback upload");
    run->http->httpUploadFile(run->auth.data.host, run->info, run->auth, run->timeStamp,
        m_lifeline.callback([run](Feedback& self, unsigned short code, const std::string& answer) {
            return self.attachmentStored(run, code, answer);
        }));
    return {};
}

Feedback::After Feedback::attachmentStored(
    const std::shared_ptr<Run>& run, unsigned short code, const std::string& text)
{
    qDebug() << "Feedback::httpUploadFile result";
    if (code == ERR_MEDIA_UPLOADING) {
        const std::int32_t index = run->fileIndex++;
        if (index >= 0 && static_cast<std::size_t>(index) < run->fileSizes.size())
            run->uploadedBytes += run->fileSizes[static_cast<std::size_t>(index)];
        return {};
    }
    run->storing = false;
    run->wake();
    if (code != 0) {
        qDebug() << "Feedback::httpUploadFile result error" << code;
        return end(run, code, text);
    }
    qDebug() << "Feedback::httpUploadFile result ok";
    return postFeedback(run, false);
}

Feedback::After Feedback::postFeedback(const std::shared_ptr<Run>& run, bool passReplyOn)
{
    run->http->httpFeedBackInfoUpload(FeedbackService::url("/app/feedback"), run->info,
        run->headers, parseFeedBackInfo(run->info, run->auth.data.dir, run->timeStamp),
        m_lifeline.callback(
            [run, passReplyOn](Feedback& self, unsigned short code, const std::string& reply) {
                if (code != 0 || passReplyOn)
                    return self.end(run, code, reply);
                ns::FeedBackResult result;
                if (!FeedbackService::readReply(reply, result, logName) || result.status != 0)
                    return self.end(run, ERR_CURL_HTTP_RETURNED_ERROR, reply);
                result.status = feedbackSentStatus;
                nlohmann::json j;
                ns::to_json(j, result);
                return self.end(run, 0, j.dump());
            }));
    return {};
}

void Feedback::watchProgress(const std::shared_ptr<Run>& run)
{
    std::int32_t last = 0;
    while (run->waitWhile(run->storing, 300ms)) {
        const std::int64_t current = static_cast<std::int64_t>(run->uploadedBytes)
            + run->http->getUploadProgress().m_curBytes;
        if (run->total != 0 && current > last && current < run->total) {
            last = static_cast<std::int32_t>(current);
            run->report(0, getCallbackData(last, run->total, uploadProgressStatus), false);
        }
    }
}

Feedback::After Feedback::end(
    const std::shared_ptr<Run>& run, unsigned short code, const std::string& text)
{
    run->storing = false;
    run->wake();
    letGo(run);
    return [run, code, text] { run->report(code, text, true); };
}

void Feedback::letGo(const std::shared_ptr<Run>& run)
{
    std::lock_guard<std::mutex> lock(m_currentMutex);
    if (m_current == run)
        m_current.reset();
    m_stopped.erase(std::remove(m_stopped.begin(), m_stopped.end(), run), m_stopped.end());
}
