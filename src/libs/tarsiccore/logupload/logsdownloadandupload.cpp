#include "logupload/logsdownloadandupload.h"

#include "feedbackservice/feedbackservice.h"
#include "filehelper/filehelper.h"
#include "ftp/ftpclient.h"
#include "http/httpttools.h"
#include "logmask/logtext.h"
#include "logupload/logarchive.h"
#include "ownthreads/faultpoint.h"
#include "ownthreads/finalanswer.h"
#include "quiltime/quiltime.h"
#include "records/cloud/cloudrecords.h"
#include "records/engine/jsonhelpers.h"
#include "records/files/filesrecords.h"
#include "records/ossusage/ossusagerecords.h"
#include "records/programtransfer/programtransferrecords.h"
#include "records/screen/screenrecords.h"
#include "records/terminalservice/terminalservicerecords.h"
#include "records/transfer/transferrecords.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "utf8text/utf8text.h"
#include "workerthreads/runreports.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The screen-log bookkeeping of a terminal, in its row while it is stored: a terminal deleted
// during a run stays deleted.
void storeLogFields(IDataManager& store, const std::string& sn,
    const std::map<TarsicFieldName, std::string>& fields)
{
    store.change(
        "screenLog", [&](StoreChange& change) { return change.changeTerminal(sn, fields); });
}

// The "status" of a progress report.
enum FtpProgressStatus : std::int32_t {
    DownloadStarted = 0,
    DownloadProgress = 1,
    DownloadFinished = 2,
    ArchiveStarted = 3,
    ArchiveMade = 5,
    UploadProgress = 7,
    UploadFinished = 8,
};

constexpr const char* downloadType = "downLoadTerminalLog";
constexpr const char* uploadType = "upLoadTeminalLog";

std::string progressText(std::int64_t current, std::int64_t total, FtpProgressStatus status)
{
    nlohmann::json j;
    ns::to_json(j, ns::ProgressWithStatus {current, total, status});
    return j.dump();
}

const std::string& textOf(TarsicError code)
{
    return descriptionWithError(code);
}

// The record of a request, or the JSON library's text in error.
template <class Record> bool readRecord(const std::string& json, Record& record, std::string& error)
{
    try {
        ns::from_json(nlohmann::json::parse(json), record);
        return true;
    } catch (const std::exception& e) {
        error = Utf8Text::wellFormed(e.what());
        return false;
    }
}

constexpr const char* logName = "LogsDownloadAndUpload";

// Whether the terminal passes the log-in check: a serial number the state table does not know
// passes, a known one must be logged in on the command channel.
bool loginAllows(const std::string& sn)
{
    std::lock_guard<std::mutex> lock(TarsicCoreCommon::terminalStatesMutex());
    const TarsicCoreCommon::TerminalStates& states = TarsicCoreCommon::getTerminalStates();
    const auto entry = states.find(sn);
    if (entry == states.end())
        return true;
    const auto mode = entry->second.find(TCP_MODE_COMMAND);
    const TerminalState state = mode == entry->second.end() ? NotConnected : mode->second;
    TLOG_DEBUG("LogsDownloadAndUpload Tcard status{}", static_cast<int>(state));
    return state == LoginedBySelf;
}

// A run's hold on its terminal, and the run before it that a start taken behind a cancelled run
// waits for: the host may start again on the cancel's answer, while the cancelled run still winds
// down.
template <class Run> struct TerminalTurn {
    std::atomic<bool> holding {true}; // until the run lets go of its terminal
    std::mutex previousMutex;
    std::shared_ptr<Run> previous; // under previousMutex

    std::shared_ptr<Run> before()
    {
        std::lock_guard<std::mutex> lock(previousMutex);
        return previous;
    }
};

// Lets go of the run's terminal: a start waiting behind it goes on.
template <class Run> void letGo(Run& run)
{
    run.holding = false;
    run.wake();
}

// A start taken behind a cancelled run: waits until that run has let go of the terminal (its
// own steps keep to their bounds), and false when this run is cancelled meanwhile (the module's
// end cancels it too).
template <class Run> bool awaitTurn(Run& run)
{
    const std::shared_ptr<Run> previous = run.before();
    while (previous && previous->holding && !run.cancelled)
        previous->waitWhile(previous->holding, 100ms);
    {
        std::lock_guard<std::mutex> lock(run.previousMutex);
        run.previous.reset();
    }
    return !run.cancelled;
}

} // namespace

struct LogsDownloadAndUpload::DownloadRun : RunReports, TerminalTurn<DownloadRun> {
    using RunReports::RunReports;

    ns::DownloadTerminalLogData request;
    Ending ending = Ending::Downloaded;
    std::string folder; // filePath + "/" + fileName
    std::string hostIp;
    std::int32_t port = 0;
    std::shared_ptr<FtpClient> ftp = std::make_shared<FtpClient>();
    ns::DownloadFileInfos files;
    std::int64_t total = 0;

    std::atomic<bool> copying {true}; // the watcher runs while it is set
    std::atomic<bool> stop {false}; // the worker copies no further file
    std::atomic<bool> cancelled {false}; // the host cancelled
    std::atomic<std::int64_t> doneBytes {0};
    std::atomic<int> stage {0}; // 1 copying, 4 packing

    ns::FtpParam param(const std::string& localPath, const std::string& remotePath) const
    {
        ns::FtpParam p;
        p.hostIp = hostIp;
        p.port = port;
        p.username = "admin";
        p.sn = request.sn;
        p.localPath = localPath;
        p.remotePath = remotePath;
        return p;
    }

    // Packing follows the copy file by file on a thread of its own (downloadTerminalLog).
    std::unique_ptr<LogArchive> archive;
    std::mutex packMutex;
    std::condition_variable packWake;
    std::deque<std::pair<std::string, std::string>> packQueue; // file, entry name
    bool packClosed = false; // no further file comes
    bool packAbort = false; // the packer adds nothing more
    bool packDone = false;
    std::string packError; // the first failure of the packer

    // Stops the copy, the watcher and the packing as soon as possible.
    void halt(bool byHost)
    {
        if (byHost)
            cancelled = true;
        stop = true;
        copying = false;
        ftp->terminatePut();
        wake();
        endPacking(true);
    }

    void toPack(std::string file, std::string entry)
    {
        std::lock_guard<std::mutex> lock(packMutex);
        packQueue.emplace_back(std::move(file), std::move(entry));
        packWake.notify_all();
    }
    void endPacking(bool abort)
    {
        std::lock_guard<std::mutex> lock(packMutex);
        packClosed = true;
        packAbort = packAbort || abort;
        packWake.notify_all();
    }
    // A thread of the run threw: the packing fails, and a packer that threw has ended.
    void failPacking(const std::string& error, bool packerEnded)
    {
        std::lock_guard<std::mutex> lock(packMutex);
        if (packError.empty())
            packError = error;
        packDone = packDone || packerEnded;
        packWake.notify_all();
    }
    // Waits until the packer has ended; its failure, or "" when it had none.
    std::string packerResult()
    {
        std::unique_lock<std::mutex> lock(packMutex);
        packWake.wait(lock, [this] { return packDone; });
        return packError;
    }
    // The packer's loop: adds each copied file, until the copy ends or the run stops.
    void packFiles()
    {
        for (;;) {
            std::pair<std::string, std::string> next;
            {
                std::unique_lock<std::mutex> lock(packMutex);
                packWake.wait(
                    lock, [this] { return packAbort || packClosed || !packQueue.empty(); });
                if (packAbort || (packQueue.empty() && packClosed) || !packError.empty())
                    break;
                next = std::move(packQueue.front());
                packQueue.pop_front();
            }
            std::string error;
            if (!archive->add(next.first, next.second, error)) {
                std::lock_guard<std::mutex> lock(packMutex);
                packError = error;
            }
        }
        std::lock_guard<std::mutex> lock(packMutex);
        packDone = true;
        packWake.notify_all();
    }
};

struct LogsDownloadAndUpload::UploadRun : RunReports, TerminalTurn<UploadRun> {
    using RunReports::RunReports;

    ns::UploadTerminalLogData request;
    std::string appId;
    std::string token;
    ns::GetOssUploadAuthInfoResponse auth;
    // The run's own HTTP helper: a cancel and the progress reach this upload only.
    std::shared_ptr<IHttpHelper> http;
    std::atomic<bool> sending {false}; // the storage form is being posted
    std::atomic<bool> cancelled {false};

    std::string storageKey() const { return auth.data.dir + "/" + request.fileName; }

    // Stops the storage post, running or still to come, and the watcher.
    void halt()
    {
        cancelled = true;
        sending = false;
        wake();
        if (http)
            http->terminateHttp();
    }
};

const std::array<LogsDownloadAndUpload::LogFolder, 5>& LogsDownloadAndUpload::logFolders()
{
    static const std::array<LogFolder, 5> folders = {{
        {"/sdcard/quil/tarsic_terminal/running_log", "running_log"},
        {"/sdcard/quil/tarsic_terminal/play_log", "play_log"},
        {"/sdcard/quil/tarsic_terminal/logs", "logs"},
        {"/sdcard/quil/tarsic_terminal/logs/4Gchecklog", "logs/4Gchecklog"},
        {"/sdcard/quil/tarsic_terminal/logs/updatelog", "logs/updatelog"},
    }};
    return folders;
}

bool LogsDownloadAndUpload::isPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    if (name.find('\0') != std::string::npos)
        return false;
    // "C:name" is a path on the drive C on Windows.
    const bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    return !(name.size() >= 2 && letter && name[1] == ':');
}

LogsDownloadAndUpload::LogsDownloadAndUpload(
    ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper)
    : IModule(requester, dataManager)
    , m_httpHelper(httpHelper)
    , m_lifeline(*this)
{
}

LogsDownloadAndUpload::~LogsDownloadAndUpload()
{
    // The runs' threads and the HTTP answers find the module gone from here on; a step under
    // way on another thread is waited for.
    m_lifeline.release();
    // The runs are stopped, then their threads joined (let go when the module ends on one).
    std::map<std::string, std::shared_ptr<DownloadRun>> downloads;
    std::map<std::string, std::shared_ptr<UploadRun>> uploads;
    m_threads.end([&] {
        {
            std::lock_guard<std::mutex> lock(m_runsMutex);
            downloads.swap(m_downloads);
            uploads.swap(m_uploads);
        }
        // A terminal's entry is its newest run; the cancelled ones it waits behind come too.
        for (auto& entry : downloads)
            for (auto run = entry.second; run; run = run->before())
                run->halt(true);
        for (auto& entry : uploads)
            for (auto run = entry.second; run; run = run->before())
                run->halt();
    });
    // Every run still claimed ends with its stop; one that has answered finally drops it. On a
    // run's own thread, inside one of its reports, the answer follows that report.
    for (auto& entry : downloads)
        for (auto run = entry.second; run; run = run->before())
            run->report(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED,
                textOf(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED), true);
    for (auto& entry : uploads)
        for (auto run = entry.second; run; run = run->before())
            run->report(
                ERR_TERMINAL_LOG_UPLOAD_CANCELLED, textOf(ERR_TERMINAL_LOG_UPLOAD_CANCELLED), true);
}

template <class Run>
LogsDownloadAndUpload::Claim LogsDownloadAndUpload::claim(
    std::map<std::string, std::shared_ptr<Run>>& runs, const std::string& sn,
    const std::shared_ptr<Run>& run)
{
    std::lock_guard<std::mutex> lock(m_runsMutex);
    const auto it = runs.find(sn);
    if (it == runs.end()) {
        runs.emplace(sn, run);
        return Claim::Now;
    }
    // Behind a cancelled run (the host's next start on the cancel's answer): taken, to wait.
    if (!it->second->cancelled)
        return Claim::Refused;
    {
        std::lock_guard<std::mutex> previous(run->previousMutex);
        run->previous = it->second;
    }
    it->second = run;
    return Claim::Waiting;
}

// ---- Download ------------------------------------------------------------------------------

void LogsDownloadAndUpload::downloadTerminalAllLog(const std::string& json, ResultCallback callback)
{
    startDownload(json, std::move(callback), Ending::Downloaded);
}

void LogsDownloadAndUpload::downloadTerminalLog(const std::string& json, ResultCallback callback)
{
    startDownload(json, std::move(callback), Ending::Archive);
}

void LogsDownloadAndUpload::downloadTerminalPlayLog(
    const std::string& json, ResultCallback callback)
{
    startDownload(json, std::move(callback), Ending::PlayLog);
}

void LogsDownloadAndUpload::startDownload(
    const std::string& json, ResultCallback callback, Ending ending)
{
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog start");
    auto run = std::make_shared<DownloadRun>(std::move(callback));
    run->ending = ending;
    std::string error;
    if (!readRecord(json, run->request, error)) {
        run->report(ERR_JSON_EXCEPTION, error, true);
        return;
    }
    const ns::DownloadTerminalLogData& request = run->request;
    if (!isPlainName(request.fileName)) {
        TLOG_ERROR(
            "LogsDownloadAndUpload::downloadTerminalLog refused folder name {}", request.fileName);
        run->report(ERR_UNSAFE_FILE_NAME, "unsafe log folder name: " + request.fileName, true);
        return;
    }
    // Decided under the lock, answered after it: the host may start or stop a run inside.
    const Claim claimed = claim(m_downloads, request.sn, run);
    if (claimed == Claim::Refused) {
        TLOG_ERROR("LogsDownloadAndUpload::downloadTerminalLog {} already running", request.sn);
        run->report(ERR_TERMINAL_LOG_BUSY, "terminal log download already running", true);
        return;
    }
    const Line line = m_lifeline.handle();

    storeLogFields(m_dataManager, request.sn,
        {{TarsicFieldName::screenLogFileName, ""}, {TarsicFieldName::screenLogUrl, ""},
            {TarsicFieldName::screenLogTime, "0"}});

    auto address
        = m_dataManager.terminalFields(request.sn, {TarsicFieldName::ip, TarsicFieldName::ftpPort});
    run->hostIp = address[TarsicFieldName::ip];
    run->port
        = static_cast<std::int32_t>(IDataManager::integerOf(address[TarsicFieldName::ftpPort]));
    if (claimed == Claim::Now) {
        prepare(run, line);
        return;
    }
    // Its own thread waits for the cancelled run; the call returns at once.
    const bool started = m_threads.start("LogsDownloadAndUpload waiting", [run, line] {
        guarded("waiting", run, line, [&] {
            if (awaitTurn(*run))
                prepare(run, line);
            else
                endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED,
                    textOf(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED));
        });
    });
    if (!started)
        endDownload(run, line, ERR_COMMON, "cannot start the log download");
}

void LogsDownloadAndUpload::prepare(const std::shared_ptr<DownloadRun>& run, const Line& line)
{
    const ns::DownloadTerminalLogData& request = run->request;
    auto refuse = [&line, &run](unsigned short code, const std::string& text) {
        endDownload(run, line, code, text);
    };
    run->folder = request.filePath + "/" + request.fileName;
    if (request.filePath.empty() || !FileHelper::mkPath(run->folder)) {
        TLOG_ERROR("LogsDownloadAndUpload::downloadTerminalLog cannot create {}", run->folder);
        refuse(ERR_CREATE_LOG_DIR, textOf(ERR_CREATE_LOG_DIR));
        return;
    }
    if (!loginAllows(request.sn)) {
        TLOG_ERROR("LogsDownloadAndUpload transferProgram error Tcard network error");
        refuse(ERR_NOT_LOGINED, textOf(ERR_NOT_LOGINED));
        return;
    }
    TLOG_INFO("LogsDownloadAndUpload::getFileInfo connect FTP");
    const int rc = run->ftp->connect(run->param(run->folder, ""));
    if (rc != 0) {
        refuse(rc < 0 ? ERR_CURL_FAILED_INIT : curlResultCode(rc), "ftp connect failed");
        return;
    }

    for (const LogFolder& logFolder : logFolders()) {
        // A folder the terminal does not list holds no logs; a listing that could not be kept
        // would end the run as downloaded without its files.
        ns::FileInfos listing;
        const TarsicError listed
            = run->ftp->listFiles(run->param(run->folder, logFolder.remote), listing);
        if (listed == ERR_CURL_WRITE_ERROR || listed == ERR_CURL_OUT_OF_MEMORY) {
            refuse(listed, std::string("the listing could not be kept: ") + logFolder.remote);
            return;
        }
        const std::string localPath = run->folder + "/" + logFolder.local;
        for (const ns::FileInfo& file : listing.fileInfos) {
            if (!isPlainName(file.name)) {
                TLOG_ERROR("LogsDownloadAndUpload::downloadTerminalLog refused name {} in {}",
                    LogText::network(file.name), logFolder.remote);
                refuse(ERR_UNSAFE_FILE_NAME,
                    std::string("unsafe file name in ") + logFolder.remote + ": " + file.name);
                return;
            }
            ns::DownloadFileInfo entry;
            entry.path = std::string(logFolder.remote) + "/" + file.name;
            entry.fileName = file.name;
            entry.size = file.size;
            entry.localPath = localPath;
            TLOG_DEBUG("LogsDownloadAndUpload::downloadTerminalLog all files info {} {}",
                entry.path, entry.size);
            run->total += file.size;
            run->files.data.push_back(std::move(entry));
        }
        if (!listing.fileInfos.empty())
            FileHelper::mkPath(localPath);
    }
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog all logs size{}", run->total);

    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog downloadFiles start");
    run->report(0, progressText(0, 0, DownloadStarted), false);
    bool started = false;
    line.enter([&](LogsDownloadAndUpload& self) -> After {
        started = self.m_threads.start("LogsDownloadAndUpload watcher", [run, line] {
            guarded("watcher", run, line, [&] { watch(run, line); });
        }) && self.m_threads.start("LogsDownloadAndUpload worker", [run, line] {
            guarded("worker", run, line, [&] { copyFiles(run, line); });
        });
        return {};
    });
    if (!started) {
        run->halt(false);
        refuse(ERR_COMMON, "cannot start the log download");
    }
}

void LogsDownloadAndUpload::guarded(const char* what, const std::shared_ptr<DownloadRun>& run,
    const Line& line, const std::function<void()>& body)
{
    FinalAnswer::guarded(what, body, [&](const std::string& text) {
        // The run's other threads stop (a packer that threw counts as ended), the terminal is
        // freed and the run answers its failure, unless it had answered already.
        run->failPacking(text, std::string(what) == "packer");
        run->halt(false);
        endDownload(run, line, ERR_COMMON, "the log download failed: " + text);
    });
}

void LogsDownloadAndUpload::watch(const std::shared_ptr<DownloadRun>& run, const Line& line)
{
    std::int64_t last = 0;
    auto nextProgress = std::chrono::steady_clock::now() + 300ms;
    auto nextState = std::chrono::steady_clock::now() + 500ms;
    while (run->waitWhile(run->copying, 100ms)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextProgress) {
            nextProgress = now + 300ms;
            const std::int64_t done = run->doneBytes + run->ftp->getDownloadProgress().m_curBytes;
            if (done > last) {
                last = done;
                const std::string text = progressText(done, run->total, DownloadProgress);
                if (run->report(0, text, false))
                    TLOG_DEBUG("LogsDownloadAndUpload::progressCallback{}", text);
            }
        }
        if (now >= nextState) {
            nextState = now + 500ms;
            if (!loginAllows(run->request.sn)) {
                TLOG_ERROR("LogsDownloadAndUpload::downloadFiles error Tcard network error");
                run->halt(false);
                endDownload(run, line, ERR_NOT_LOGINED, textOf(ERR_NOT_LOGINED));
                return;
            }
        }
    }
}

void LogsDownloadAndUpload::copyFiles(const std::shared_ptr<DownloadRun>& run, const Line& line)
{
    run->stage = 1;
    const bool packing = run->ending == Ending::Archive;
    if (packing) {
        std::string error;
        run->archive = std::make_unique<LogArchive>(run->folder + ".zip");
        bool started = false;
        if (run->archive->open(error))
            line.enter([&](LogsDownloadAndUpload& self) -> After {
                started = self.m_threads.start("LogsDownloadAndUpload packer",
                    [run, line] { guarded("packer", run, line, [&] { run->packFiles(); }); });
                return {};
            });
        if (!started) {
            run->copying = false;
            run->wake();
            endDownload(run, line, ERR_COMPRESS_LOG_FAILED,
                error.empty() ? "cannot start the log archive" : error);
            return;
        }
    }
    unsigned short failure = 0;
    std::string failureText;
    for (const ns::DownloadFileInfo& entry : run->files.data) {
        if (run->stop)
            break;
        faultpoint::reach("LogsDownloadAndUpload worker");
        const std::string target = entry.localPath + "/" + entry.fileName;
        TLOG_DEBUG("LogsDownloadAndUpload::downloadTerminalLog all logs path{}", target);
        run->ftp->get(run->param(target, entry.path), [&](unsigned short code, const char* text) {
            failure = code;
            failureText = text ? text : "";
        });
        if (failure != 0)
            break;
        run->doneBytes += entry.size;
        if (packing)
            run->toPack(
                target, entry.localPath.substr(run->folder.size() + 1) + "/" + entry.fileName);
    }
    run->copying = false;
    run->wake();
    run->ftp->closeFtp();
    const bool copied = failure == 0 && !run->stop && !run->cancelled;
    if (packing) {
        run->endPacking(!copied);
        if (!copied) {
            run->packerResult();
            run->archive.reset(); // nothing of it stays
        }
    }

    if (run->cancelled) {
        endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED,
            textOf(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED));
    } else if (run->stop) {
        // The watcher found the terminal gone and has answered.
        line.enter([&run](LogsDownloadAndUpload& self) -> After {
            self.finishDownload(run);
            return {};
        });
    } else if (failure != 0) {
        endDownload(run, line, failure, failureText);
    } else if (run->ending == Ending::Downloaded) {
        endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOADED,
            progressText(run->total, run->total, DownloadFinished));
        TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog downloadFiles finish{}",
            static_cast<int>(DownloadFinished));
    } else if (run->ending == Ending::PlayLog) {
        endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_FINISHED, run->folder + "/play_log");
    } else {
        pack(run, line);
    }
}

void LogsDownloadAndUpload::pack(const std::shared_ptr<DownloadRun>& run, const Line& line)
{
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog compressLogFiles start");
    run->report(0, progressText(0, 0, ArchiveStarted), false);
    run->stage = 4;
    std::string error = run->packerResult();
    std::int64_t size = 0;
    const TarsicError code = error.empty()
        ? run->archive->finish([&run] { return !run->cancelled; }, size, error)
        : ERR_COMPRESS_LOG_FAILED;
    run->archive.reset();
    if (code == ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED) {
        TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog cancel compressLogFiles");
        endDownload(run, line, code, textOf(code));
        return;
    }
    if (code != ERR_SUCCESS) {
        endDownload(run, line, code, error);
        return;
    }
    run->report(0, progressText(size, size, ArchiveMade), false);
    endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_FINISHED,
        textOf(ERR_TERMINAL_LOG_DOWNLOAD_FINISHED), [&run, size](LogsDownloadAndUpload& self) {
            storeLogFields(self.m_dataManager, run->request.sn,
                {{TarsicFieldName::screenLogFileName, run->request.fileName},
                    {TarsicFieldName::screenLogFileSize, std::to_string(size)}});
        });
}

void LogsDownloadAndUpload::finishDownload(const std::shared_ptr<DownloadRun>& run)
{
    {
        std::lock_guard<std::mutex> lock(m_runsMutex);
        const auto it = m_downloads.find(run->request.sn);
        if (it != m_downloads.end() && it->second == run)
            m_downloads.erase(it);
    }
    letGo(*run);
}

void LogsDownloadAndUpload::endDownload(const std::shared_ptr<DownloadRun>& run, const Line& line,
    unsigned short code, const std::string& text,
    const std::function<void(LogsDownloadAndUpload&)>& keep)
{
    // The terminal is free before the host hears the end, so that it may start the next run.
    const bool reached = line.enter([&](LogsDownloadAndUpload& self) -> After {
        if (keep)
            keep(self);
        self.finishDownload(run);
        return {};
    });
    if (!reached) {
        // The module was destroyed meanwhile: the run ends with its stop.
        letGo(*run);
        run->report(
            ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED, textOf(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED), true);
        return;
    }
    run->report(code, text, true);
}

void LogsDownloadAndUpload::getScreenLogInfo(const std::string& json, ResultCallback callback)
{
    if (!callback)
        return;
    std::string sn;
    std::string error;
    if (!readRecord(json, sn, error)) {
        callback(ERR_JSON_EXCEPTION, error.c_str());
        return;
    }
    auto number = [](const std::string& text) -> std::int64_t {
        try {
            std::size_t used = 0;
            const long long value = std::stoll(text, &used);
            return used == text.size() ? value : 0;
        } catch (const std::exception&) {
            return 0;
        }
    };
    auto stored = m_dataManager.terminalFields(sn,
        {TarsicFieldName::screenLogFileName, TarsicFieldName::screenLogTime,
            TarsicFieldName::screenLogUrl, TarsicFieldName::screenLogFileSize});
    ns::ScreenLogInfo info;
    info.screenLogFileName = stored[TarsicFieldName::screenLogFileName];
    info.screenLogTime = number(stored[TarsicFieldName::screenLogTime]);
    info.screenLogUrl = stored[TarsicFieldName::screenLogUrl];
    info.screenLogFileSize = number(stored[TarsicFieldName::screenLogFileSize]);
    nlohmann::json j;
    ns::to_json(j, info);
    callback(0, j.dump().c_str());
}

// ---- Upload --------------------------------------------------------------------------------

void LogsDownloadAndUpload::uploadTerminalLog(const std::string& json, ResultCallback callback)
{
    TLOG_INFO("LogsDownloadAndUpload::uploadTerminalLog start");
    auto run = std::make_shared<UploadRun>(std::move(callback));
    std::string error;
    if (!readRecord(json, run->request, error)) {
        run->report(ERR_JSON_EXCEPTION, error, true);
        return;
    }
    if (!isPlainName(run->request.fileName)) {
        TLOG_ERROR("LogsDownloadAndUpload::uploadTerminalLog refused storage name {}",
            run->request.fileName);
        run->report(ERR_UNSAFE_FILE_NAME, "unsafe storage name: " + run->request.fileName, true);
        return;
    }
    run->http = m_httpHelper.newRun();
    const Claim claimed = claim(m_uploads, run->request.sn, run);
    if (claimed == Claim::Refused) {
        TLOG_ERROR("LogsDownloadAndUpload::uploadTerminalLog {} already running", run->request.sn);
        run->report(ERR_TERMINAL_LOG_BUSY, "terminal log upload already running", true);
        return;
    }
    if (claimed == Claim::Now) {
        requestToken(run);
        return;
    }
    // Its own thread waits for the cancelled run; the call returns at once.
    const Lifeline<LogsDownloadAndUpload>::Handle line = m_lifeline.handle();
    const bool started = m_threads.start("LogsDownloadAndUpload upload waiting", [run, line] {
        FinalAnswer::guarded(
            "LogsDownloadAndUpload upload waiting",
            [&] {
                const bool turn = awaitTurn(*run);
                const bool reached = line.enter([&](LogsDownloadAndUpload& self) -> After {
                    if (!turn)
                        return self.endUpload(run, ERR_TERMINAL_LOG_UPLOAD_CANCELLED,
                            textOf(ERR_TERMINAL_LOG_UPLOAD_CANCELLED));
                    self.requestToken(run);
                    return {};
                });
                if (!reached)
                    run->report(ERR_TERMINAL_LOG_UPLOAD_CANCELLED,
                        textOf(ERR_TERMINAL_LOG_UPLOAD_CANCELLED), true);
            },
            [&](const std::string& text) {
                run->halt();
                line.enter([&](LogsDownloadAndUpload& self) {
                    return self.endUpload(run, ERR_COMMON, "the log upload failed: " + text);
                });
                run->report(ERR_COMMON, "the log upload failed: " + text, true);
            });
    });
    if (!started) {
        const After end = endUpload(run, ERR_COMMON, "cannot start the log upload");
        end();
    }
}

void LogsDownloadAndUpload::requestToken(const std::shared_ptr<UploadRun>& run)
{
    const FeedbackService service(appIdKey, appIdDefault, appSecretKey, appSecretDefault);
    run->appId = service.appId();
    service.requestToken(*run->http, run->request.sn,
        m_lifeline.callback(
            [run](LogsDownloadAndUpload& self, unsigned short code, const std::string& reply) {
                if (code != 0) {
                    TLOG_ERROR("LogsDownloadAndUpload token request failed, code = {}", code);
                    return self.endUpload(run, ERR_GET_TOKEN, textOf(ERR_GET_TOKEN));
                }
                return self.requestAuthorisation(run, reply);
            }));
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::endUpload(
    const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text)
{
    run->sending = false;
    run->wake();
    {
        // The terminal is free before the host hears the end.
        std::lock_guard<std::mutex> lock(m_runsMutex);
        const auto it = m_uploads.find(run->request.sn);
        if (it != m_uploads.end() && it->second == run)
            m_uploads.erase(it);
    }
    letGo(*run);
    return [run, code, text] { run->report(code, text, true); };
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::endIfCancelled(
    const std::shared_ptr<UploadRun>& run)
{
    if (!run->cancelled)
        return {};
    return endUpload(
        run, ERR_TERMINAL_LOG_UPLOAD_CANCELLED, textOf(ERR_TERMINAL_LOG_UPLOAD_CANCELLED));
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::requestAuthorisation(
    const std::shared_ptr<UploadRun>& run, const std::string& reply)
{
    if (After end = endIfCancelled(run))
        return end;
    if (!FeedbackService::readToken(reply, run->token, logName))
        return endUpload(run, ERR_GET_TOKEN, textOf(ERR_GET_TOKEN));
    nlohmann::json body;
    ns::to_json(body, ns::Type {Settings::text(uploadTypeKey, uploadTypeDefault)});
    FeedbackService::requestAuthorisation(*run->http,
        FeedbackService::tokenHeaders(run->appId, run->token, run->request.sn), body.dump(),
        m_lifeline.callback(
            [run](LogsDownloadAndUpload& self, unsigned short code, const std::string& answer) {
                if (code != 0) {
                    TLOG_ERROR("LogsDownloadAndUpload authorisation failed, code = {}", code);
                    return self.endUpload(run, ERR_GET_OSSINFO, textOf(ERR_GET_OSSINFO));
                }
                return self.sendArchive(run, answer);
            }));
    return {};
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::sendArchive(
    const std::shared_ptr<UploadRun>& run, const std::string& reply)
{
    if (After end = endIfCancelled(run))
        return end;
    if (!FeedbackService::readAuthorisation(reply, run->auth, true, logName))
        return endUpload(run, ERR_GET_OSSINFO, textOf(ERR_GET_OSSINFO));
    const std::list<std::string> headers {
        "Accept:application/json", "Content-Type:multipart/form-data", "charsets:utf-8", "Expect:"};
    const ns::UploadInfoOSS form
        = httptTools::storageForm(run->auth.data, run->storageKey(), run->request.filePath);
    nlohmann::json formJson;
    ns::to_json(formJson, form);

    run->sending = true;
    if (!m_threads.start("LogsDownloadAndUpload upload watcher", [run] { watchUpload(run); }))
        return endUpload(run, ERR_COMMON, "cannot start the log upload");
    // A cancel that came while the watcher started is seen here; one that comes later stops
    // the run's helper, which sends nothing more.
    if (After end = endIfCancelled(run))
        return end;
    run->http->httpLogsFileUpload(run->auth.data.host, headers, formJson.dump(), form,
        m_lifeline.callback(
            [run](LogsDownloadAndUpload& self, unsigned short code, const std::string& reply) {
                return self.archiveSent(run, code, reply);
            }));
    return {};
}

void LogsDownloadAndUpload::watchUpload(const std::shared_ptr<UploadRun>& run)
{
    if (!run->waitWhile(run->sending, 600ms))
        return;
    std::int64_t last = 0;
    while (run->waitWhile(run->sending, 300ms)) {
        const ns::Progress progress = run->http->getUploadProgress();
        if (progress.m_curBytes > last) {
            last = progress.m_curBytes;
            if (progress.m_totalBytes != 0) {
                const std::string text
                    = progressText(progress.m_curBytes, progress.m_totalBytes, UploadProgress);
                if (run->report(0, text, false))
                    TLOG_DEBUG("LogsDownloadAndUpload::logsFileUpload {}", text);
            }
        }
    }
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::archiveSent(
    const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text)
{
    run->sending = false;
    run->wake();
    if (code != 0)
        TLOG_ERROR("LogsDownloadAndUpload::logsFileUpload {}", code);
    if (After end = endIfCancelled(run))
        return end;
    if (code != 0)
        return endUpload(run, code, text);
    const std::int64_t size = FileHelper::getFileSize(run->request.filePath);
    const std::string sent = progressText(size, size, UploadFinished);
    // The two reports are made with the module let go; a cancel made inside the first one
    // ends the run before the second.
    const Lifeline<LogsDownloadAndUpload>::Handle line = m_lifeline.handle();
    return [run, sent, line] {
        run->report(0, sent, false);
        line.enter([run, sent, line](LogsDownloadAndUpload& self) -> After {
            if (After end = self.endIfCancelled(run))
                return end;
            return [run, sent, line] {
                run->report(0, sent, false);
                line.enter([run](LogsDownloadAndUpload& later) { return later.requestLink(run); });
            };
        });
    };
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::requestLink(
    const std::shared_ptr<UploadRun>& run)
{
    nlohmann::json body;
    ns::to_json(body, ns::GetOssLinkInfoData {run->storageKey(), linkExpirySeconds});
    const std::list<std::string> headers {
        "sn:" + run->request.sn, "appid:" + run->appId, "token:" + run->token};
    run->http->httpGetOssLinkUrl(FeedbackService::url("/app/getOssLinkInfo"), headers, body.dump(),
        m_lifeline.callback(
            [run](LogsDownloadAndUpload& self, unsigned short linkCode, const std::string& reply) {
                return self.linkReceived(run, linkCode, reply);
            }));
    return {};
}

LogsDownloadAndUpload::After LogsDownloadAndUpload::linkReceived(
    const std::shared_ptr<UploadRun>& run, unsigned short code, const std::string& text)
{
    if (code != 0)
        return endUpload(run, code, text);
    ns::FeedBackResult result;
    if (!FeedbackService::readReply(text, result, logName) || result.status != 0
        || result.data.empty()) {
        TLOG_ERROR("LogsDownloadAndUpload link refused, status = {}", result.status);
        return endUpload(run, ERR_GET_OSSLINK, textOf(ERR_GET_OSSLINK));
    }
    // The link grants access for a day: it goes to the store and the host, never to the log.
    TLOG_INFO("LogsDownloadAndUpload::getOssLinkUrl link received, sn = {}", run->request.sn);
    storeLogFields(m_dataManager, run->request.sn,
        {{TarsicFieldName::screenLogUrl, result.data},
            {TarsicFieldName::screenLogTime, std::to_string(QuilTime::getCurrentMilliseconds())}});
    nlohmann::json link;
    ns::to_json(link, ns::LogLinkData {result.data, UploadFinished});
    // The terminal stays busy while the host reads the link, and is free before the end.
    const Lifeline<LogsDownloadAndUpload>::Handle line = m_lifeline.handle();
    return [run, linkText = link.dump(), line] {
        run->report(0, linkText, false);
        line.enter([run](LogsDownloadAndUpload& self) {
            return self.endUpload(
                run, ERR_TERMINAL_LOG_UPLOAD_FINISHED, textOf(ERR_TERMINAL_LOG_UPLOAD_FINISHED));
        });
    };
}

// ---- Cancel and network check --------------------------------------------------------------

void LogsDownloadAndUpload::cancelFunction(const std::string& json, ResultCallback callback)
{
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog cancelFunction start");
    ns::StopFunctionData request;
    std::string error;
    if (!readRecord(json, request, error))
        TLOG_ERROR("LogsDownloadAndUpload::cancelFunction unreadable request: {}",
            LogText::parseError(error));
    auto matches
        = [&request](const std::string& sn) { return request.sn.empty() || request.sn == sn; };
    if (request.type == downloadType) {
        std::lock_guard<std::mutex> lock(m_runsMutex);
        for (auto& entry : m_downloads)
            if (matches(entry.first))
                entry.second->halt(true);
    } else if (request.type == uploadType) {
        // Each cancelled run stops its own storage post, running or still to come; the posts
        // of other runs go on.
        std::lock_guard<std::mutex> lock(m_runsMutex);
        for (auto& entry : m_uploads) {
            if (!matches(entry.first))
                continue;
            entry.second->cancelled = true;
            entry.second->http->terminateHttp();
        }
    }
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog cancelFunction end1");
    if (callback)
        callback(0, textOf(ERR_SUCCESS).c_str());
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog cancelFunction end2");
}

void LogsDownloadAndUpload::checkNetwork(const std::string& json, ResultCallback callback)
{
    if (!callback)
        return;
    if (json == "1") {
        if (TarsicCommon().hasInternet())
            callback(0, "success");
        else
            callback(ERR_NO_INTERNET, "error");
        return;
    }
    if (m_httpHelper.checkNetWork())
        callback(0, "http success");
    else
        callback(ERR_HTTP_CHECK_FAILED, "http error");
}
