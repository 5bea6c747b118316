/*
 * Takes the host's log requests and makes sure that a terminal has at most one active download and
 * one active upload. A start parses its JSON, checks the name in it and claims the terminal in
 * m_downloads or m_uploads under m_runsMutex; it then goes ahead at once, is refused, or waits on
 * its own thread behind a cancelled run. Cancelling finds runs through the same maps and only
 * signals them, so that each winds down on its own threads. The destructor cuts the runs off from
 * the module, stops them, joins their threads and gives the remaining answers. The stored
 * screen-log record and the network check are answered directly on the calling thread.
 */
#include "logupload/logsdownloadandupload.h"

#include "logmask/logtext.h"
#include "logupload/logdownloadrun.h"
#include "logupload/loguploadrun.h"
#include "ownthreads/finalanswer.h"
#include "records/feedbacklog/feedbacklogrecords.h"
#include "records/files/filesrecords.h"
#include "records/screen/screenrecords.h"
#include "records/terminalservice/terminalservicerecords.h"
#include "tarsiccommon/tarsiccommon.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace logruns;

namespace {

// cancelFunction compares a request's type with these two letter for letter, so their spelling is
// part of the interface with the host.
constexpr const char* downloadType = "downLoadTerminalLog";
constexpr const char* uploadType = "upLoadTeminalLog";

} // namespace

const std::array<LogsDownloadAndUpload::LogFolder, 5>& LogsDownloadAndUpload::logFolders()
{
    // The order is the order of listing and copying. The remote paths carry no closing slash,
    // since prepare adds it before the file name. The local names also become the entry paths
    // inside the archive, and copyFiles spells out "play_log" again for its answer, so a change
    // there has to be made in both places.
    static const std::array<LogFolder, 5> folders = {{
        {"/sdcard/quil/tarsic_terminal/running_log", "running_log"},
        {"/sdcard/quil/tarsic_terminal/play_log", "play_log"},
        {"/sdcard/quil/tarsic_terminal/logs", "logs"},
        {"/sdcard/quil/tarsic_terminal/logs/4Gchecklog", "logs/4Gchecklog"},
        {"/sdcard/quil/tarsic_terminal/logs/updatelog", "logs/updatelog"},
    }};
    return folders;
}

// Tells whether a name stays a single component when joined to a folder. It is applied to the
// host's folder and storage names and to each file name the terminal lists.
bool LogsDownloadAndUpload::isPlainName(const std::string& name)
{
    // An empty name or "." would mean the folder itself and ".." its parent.
    if (name.empty() || name == "." || name == "..")
        return false;
    // The backslash is refused on every platform, though only Windows separates paths with it.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    // A std::string can carry a zero byte, but C file functions stop there: the name checked and
    // the name opened would differ.
    if (name.find('\0') != std::string::npos)
        return false;
    // "C:name" is a path on the drive C on Windows.
    const bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    // "C:a" is refused; "C" alone is too short, and "10:30.log" does not begin with a letter, so
    // both pass.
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
            // The lock covers only the swap. The local maps keep the runs alive for the halts and
            // the answers below. Halting a download also sets cancelled, which ends awaitTurn in a
            // start that is still waiting, so the join does not depend on the run before it.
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

// With A running, a start B is refused. Once A is cancelled, B takes over the map entry and keeps
// A as its previous run; a start C is then refused until B is cancelled too, and would wait behind
// B. The map thus holds the newest run, and the older ones are reached through before().
template <class Run>
LogsDownloadAndUpload::Claim LogsDownloadAndUpload::claim(
    std::map<std::string, std::shared_ptr<Run>>& runs, const std::string& sn,
    const std::shared_ptr<Run>& run)
{
    // Look-up and entry happen under one lock, so two starts at the same moment cannot both get
    // Claim::Now.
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
        // previousMutex is taken inside m_runsMutex; code that needs both has to keep this order.
        // previous is set before the run enters the map, where the destructor may follow it.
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
    // Of the three endings only this one starts a packer and writes a new screen-log record,
    // although prepare clears the old record for all of them.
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
    // The callback moves into the run, so from here on even a refused request is answered through
    // run->report.
    auto run = std::make_shared<DownloadRun>(std::move(callback));
    run->ending = ending;
    std::string error;
    if (!readRecord(json, run->request, error)) {
        run->report(ERR_JSON_EXCEPTION, error, true);
        return;
    }
    const ns::DownloadTerminalLogData& request = run->request;
    // The name is joined to filePath and also names the zip beside the folder, so it has to be a
    // single component.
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

    auto address
        = m_dataManager.terminalFields(request.sn, {TarsicFieldName::ip, TarsicFieldName::ftpPort});
    // The address is read once and kept in the run; a change to the stored one during the download
    // does not reach it.
    run->hostIp = address[TarsicFieldName::ip];
    run->port
        = static_cast<std::int32_t>(IDataManager::integerOf(address[TarsicFieldName::ftpPort]));
    // The connection and the listings are made on the host's thread, so this call returns only
    // after the copy threads have started or the run has ended.
    if (claimed == Claim::Now) {
        prepare(run, line);
        return;
    }
    // Its own thread waits for the cancelled run; the call returns at once.
    const bool started = m_threads.start("LogsDownloadAndUpload waiting", [run, line] {
        guarded("waiting", run, line, [&] {
            // False means that this run was itself cancelled while waiting, possibly before the
            // earlier one had let go.
            if (awaitTurn(*run))
                prepare(run, line);
            else
                endDownload(run, line, ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED,
                    textOf(ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED));
        });
    });
    // The claim has already put this run into the map. Without endDownload the entry would stay,
    // uncancelled, and block the terminal's later downloads.
    if (!started)
        endDownload(run, line, ERR_COMMON, "cannot start the log download");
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
    // The whole text has to be a number: "123" gives 123, while "12a" stops after 2 of 3
    // characters and gives 0. Empty and out-of-range texts make stoll throw and give 0 as well.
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
    // The dumped text is a temporary that lives until the callback returns; a host that needs it
    // longer has to copy it.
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
    // Set before the claim, because cancelFunction calls terminateHttp on it as soon as the run is
    // in the map.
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
                // Waited for outside the module's step: the destructor waits for a step under way
                // before it cancels the runs, so waiting inside one would hold it up until the
                // earlier run let go.
                const bool turn = awaitTurn(*run);
                const bool reached = line.enter([&](LogsDownloadAndUpload& self) -> After {
                    if (!turn)
                        return self.endUpload(run, ERR_TERMINAL_LOG_UPLOAD_CANCELLED,
                            textOf(ERR_TERMINAL_LOG_UPLOAD_CANCELLED));
                    self.requestToken(run);
                    return {};
                });
                // With the module gone there is no endUpload to call, so the run is answered
                // directly.
                if (!reached)
                    run->report(ERR_TERMINAL_LOG_UPLOAD_CANCELLED,
                        textOf(ERR_TERMINAL_LOG_UPLOAD_CANCELLED), true);
            },
            [&](const std::string& text) {
                run->halt();
                line.enter([&](LogsDownloadAndUpload& self) {
                    return self.endUpload(run, ERR_COMMON, "the log upload failed: " + text);
                });
                // Gives the answer when the step above no longer reached the module; a run that
                // has already answered drops it.
                run->report(ERR_COMMON, "the log upload failed: " + text, true);
            });
    });
    if (!started) {
        // No enter takes the After that endUpload returns here, so it is called by hand.
        const After end = endUpload(run, ERR_COMMON, "cannot start the log upload");
        end();
    }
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
    // An empty serial number selects every terminal.
    auto matches
        = [&request](const std::string& sn) { return request.sn.empty() || request.sn == sn; };
    if (request.type == downloadType) {
        // Collected under the lock and finished after it: finishDownload locks m_runsMutex itself,
        // which a std::mutex does not allow twice on one thread, and it erases from the map being
        // walked here.
        std::vector<std::shared_ptr<DownloadRun>> opening;
        {
            std::lock_guard<std::mutex> lock(m_runsMutex);
            for (auto& entry : m_downloads) {
                if (!matches(entry.first))
                    continue;
                // Only the newest run of a terminal needs this, since a run it waits behind was
                // cancelled before the claim let it wait.
                entry.second->halt(true);
                // Set before the run reads its cancel after its first report: either it sees
                // the cancel there, or it was no longer opening here.
                if (entry.second->opening)
                    opening.push_back(entry.second);
            }
        }
        // Its first report may be the host's thread waiting for the next start behind it.
        for (const auto& run : opening)
            finishDownload(run);
    } else if (request.type == uploadType) {
        // Each cancelled run stops its own storage post, running or still to come; the posts
        // of other runs go on.
        std::lock_guard<std::mutex> lock(m_runsMutex);
        for (auto& entry : m_uploads) {
            if (!matches(entry.first))
                continue;
            // The entry stays in m_uploads, so a new start for this terminal finds a cancelled run
            // and waits behind it instead of being refused.
            entry.second->cancelled = true;
            entry.second->http->terminateHttp();
        }
    }
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog cancelFunction end1");
    // Confirms the request, not the end of a run, and answers 0 even when no run matched. A
    // cancelled run reports its end through its own callback.
    if (callback)
        callback(0, textOf(ERR_SUCCESS).c_str());
    TLOG_INFO("LogsDownloadAndUpload::downloadTerminalLog cancelFunction end2");
}

void LogsDownloadAndUpload::checkNetwork(const std::string& json, ResultCallback callback)
{
    if (!callback)
        return;
    // The raw text is compared, not parsed as JSON: exactly "1" asks for the internet check, and
    // anything else, an empty text included, for the HTTP helper's check.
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
