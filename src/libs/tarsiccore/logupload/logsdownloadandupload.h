#pragma once

#include "http/ihttphelper.h"
#include "imodule/imodule.h"
#include "records/feedbacklog/feedbacklogrecords.h"
#include "tarsiccore_global.h"
#include "workerthreads/lifeline.h"
#include "workerthreads/workerthreads.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// A terminal's logs: the five log folders fetched by FTP into a local folder (optionally packed
// into one zip archive), the archive sent to object storage through the feedback service for a
// download link, and the screen-log record kept per terminal in the store.
//
// Each download and each upload is a run of its own, kept per serial number: a second run of
// the same kind for a terminal that has one running is refused (65389). A download run has its
// own FTP client (so runs for different terminals never share a connection), a watcher thread
// (progress every 300 ms, the terminal's login state every 500 ms), a worker thread that
// copies the files one at a time and, for an archive, a packer thread that adds each copied
// file to the archive while the next one is fetched. A run answers its host once finally and
// never after that: a terminal lost during the copy ends the run with 65350 and stops its
// worker.
//
// A run's threads hold the run's own state and reach the module (its store, its run lists)
// only through its lifeline, which says "gone" once the module is being destroyed. The
// destructor stops every run it claimed, joins the run threads (destroyed on one of them, from
// inside a host answer, it joins none and lets them go, each touching its run alone) and ends
// each run with its stop (ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED for a download,
// ERR_TERMINAL_LOG_UPLOAD_CANCELLED for an upload), made with no lock held.
//
// Names from the terminal's listing and the host's folder name are used only when they stay
// inside their folder (no "/", "\", drive prefix, "." or ".."); otherwise the run is refused
// with 65390 before anything is written. Files are written under a side name and renamed when
// complete, the archive too, so no partial file stands under its final name.
//
// The upload signs a token request with the settings "logUploadAppId" and "logUploadAppSecret"
// (the secret never leaves the signature, neither is logged), asks for a storage authorisation
// of the type of setting "logUploadType", posts the archive as the storage form and asks for a
// link valid 86400 s. A reply that is not JSON, lacks its members or says "status" other than 0
// ends the upload with that step's code (65382 token, 65383 authorisation, 65385 link). The
// link itself is never logged.
//
// The screen-log record is written where a run's answer depends on it: a download clears it as
// it starts, an archive's download stores its name and size before its end, an upload stores
// the link before giving it. A write the store refuses ends the run with ERR_INSERT_DATA_FAIL (its
// text) in place of what would follow, the terminal let go first; a terminal deleted meanwhile
// stays deleted and the run answers as usual.
class TARSIC_EXPORT LogsDownloadAndUpload : public IModule {
public:
    LogsDownloadAndUpload(
        ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper);
    ~LogsDownloadAndUpload() override;
    LogsDownloadAndUpload(const LogsDownloadAndUpload&) = delete;
    LogsDownloadAndUpload& operator=(const LogsDownloadAndUpload&) = delete;

    // Request {"sn", "fileName", "filePath"}: copies every log file into filePath + "/" +
    // fileName. Reports (0, status 0), (0, status 1)..., then (501, status 2).
    void downloadTerminalAllLog(const std::string& json, ResultCallback callback);
    // The same, then the archive filePath + "/" + fileName + ".zip": (0, status 3),
    // (0, status 5), then (65381, its text), or (65380, its text) when cancelled.
    void downloadTerminalLog(const std::string& json, ResultCallback callback);
    // The same copy, ending with (65381, the local play-log folder).
    void downloadTerminalPlayLog(const std::string& json, ResultCallback callback);
    // Request {"sn"}: (0, the stored screen-log record), once, on the caller's thread.
    void getScreenLogInfo(const std::string& json, ResultCallback callback);

    // Request {"sn", "fileName", "filePath"}: sends the local file filePath under the storage
    // key dir + "/" + fileName. Reports (0, status 7)..., (0, status 8) twice,
    // (0, {"status":8,"url":link}), then (65387, its text).
    void uploadTerminalLog(const std::string& json, ResultCallback callback);
    // Request {"sn", "type"}: "downLoadTerminalLog" stops the terminal's download (65380) or
    // archive step, "upLoadTeminalLog" its upload (65384); an empty "sn" names every terminal.
    // Always (0, "Success") at once; the stopped run reports its own end.
    void cancelFunction(const std::string& json, ResultCallback callback);
    // "1": internet reachability, (0, "success") or (1111, "error"); any other text: the cloud
    // check of the HTTP helper, (0, "http success") or (222, "http error").
    void checkNetwork(const std::string& json, ResultCallback callback);

    // The terminal's log folders and the local subfolders they are copied to.
    struct LogFolder {
        const char* remote;
        const char* local;
    };
    static const std::array<LogFolder, 5>& logFolders();

    // True when a name from a listing or a request may be joined to a folder: not empty, not
    // "." or "..", no "/" or "\" and no drive prefix.
    static bool isPlainName(const std::string& name);

    static constexpr const char* appIdKey = "logUploadAppId";
    static constexpr const char* appIdDefault = "tarsic_logapp";
    static constexpr const char* appSecretKey = "logUploadAppSecret";
    static constexpr const char* appSecretDefault = "changeme00000000";
    static constexpr const char* uploadTypeKey = "logUploadType";
    static constexpr const char* uploadTypeDefault = "toviklog";
    static constexpr int linkExpirySeconds = 86400;

private:
    struct DownloadRun;
    struct UploadRun;
    enum class Ending { Downloaded, Archive, PlayLog };
    using After = Lifeline<LogsDownloadAndUpload>::After;
    // How a run's threads reach the module while it exists.
    using Line = Lifeline<LogsDownloadAndUpload>::Handle;

    void startDownload(const std::string& json, ResultCallback callback, Ending ending);
    // The download's threads: they touch the module only through the line.
    static void watch(const std::shared_ptr<DownloadRun>& run, const Line& line);
    static void copyFiles(const std::shared_ptr<DownloadRun>& run, const Line& line);
    static void pack(const std::shared_ptr<DownloadRun>& run, const Line& line);
    // Runs one of the download's thread bodies: a throw ends the run with its failure.
    static void guarded(const char* what, const std::shared_ptr<DownloadRun>& run, const Line& line,
        const std::function<void()>& body);
    void finishDownload(const std::shared_ptr<DownloadRun>& run);
    // Frees the terminal (after keep, what the run leaves in the store: false when the store
    // refused it) while the module exists and makes the final answer, ERR_INSERT_DATA_FAIL
    // instead of code when keep failed; a run whose module is gone ends with its stop instead.
    static void endDownload(const std::shared_ptr<DownloadRun>& run, const Line& line,
        unsigned short code, const std::string& text,
        const std::function<bool(LogsDownloadAndUpload&)>& keep = {});

    // Registers the run for the terminal: at once when none of its kind is there, to wait
    // behind one the host has cancelled, refused while one runs.
    enum class Claim { Now, Waiting, Refused };
    template <class Run>
    Claim claim(std::map<std::string, std::shared_ptr<Run>>& runs, const std::string& sn,
        const std::shared_ptr<Run>& run);
    // The download's steps after its claim and its turn: the screen-log record cleared, the
    // terminal's listing and its threads.
    static void prepare(const std::shared_ptr<DownloadRun>& run, const Line& line);
    // The upload's first request.
    void requestToken(const std::shared_ptr<UploadRun>& run);
    // The callback of an upload's HTTP request: step while the module exists; a throw out of
    // the step or out of what it gives the host ends the run with its failure.
    ResultCallback uploadStep(const std::shared_ptr<UploadRun>& run,
        std::function<After(LogsDownloadAndUpload&, unsigned short, const std::string&)> step);

    // The upload's steps run while the HTTP answer pins the module; each returns what the host
    // is to hear, made once the module is let go.
    After requestAuthorisation(const std::shared_ptr<UploadRun>& run, const std::string& reply);
    After sendArchive(const std::shared_ptr<UploadRun>& run, const std::string& reply);
    static void watchUpload(const std::shared_ptr<UploadRun>& run);
    After archiveSent(
        const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text);
    After requestLink(const std::shared_ptr<UploadRun>& run);
    After linkReceived(
        const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text);
    // The cancelled run's end, or nothing when it was not cancelled.
    After endIfCancelled(const std::shared_ptr<UploadRun>& run);
    // Frees the terminal; the final answer is made by the caller.
    After endUpload(
        const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text);

    IHttpHelper& m_httpHelper;
    // The HTTP layer's answers reach the module only while it exists.
    Lifeline<LogsDownloadAndUpload> m_lifeline;
    std::mutex m_runsMutex;
    std::map<std::string, std::shared_ptr<DownloadRun>> m_downloads;
    std::map<std::string, std::shared_ptr<UploadRun>> m_uploads;
    // Last member: its threads are joined before anything they use goes away.
    WorkerThreads m_threads;
};
