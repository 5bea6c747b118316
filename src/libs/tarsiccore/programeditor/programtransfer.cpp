#include "programeditor/programtransfer.h"

#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "logmask/logtext.h"
#include "ownthreads/faultpoint.h"
#include "ownthreads/finalanswer.h"
#include "programeditor/medianamer.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "transferpath/transferpath.h"
#include "updatehelper/remotecleanup.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr auto progressPeriod = std::chrono::milliseconds(500);

// One reply the worker waits for; filled under the record's lock by the reply handler or by
// the worker when it gives up waiting (a later reply is then dropped).
struct ReplySlot {
    bool done = false;
    unsigned short code = 0;
    std::string text;
};

// A run's own progress and outcome, apart from the record's: once the run has let go of the
// record, the next run's start touches none of it, and a report of this run still inside the
// host reads none of the next one's.
struct Progress {
    std::atomic<bool> running {true}; // the reports loop while set
    std::atomic<bool> transferOk {true}; // a failure or a stop clears it
    std::atomic<int> resultCode {0}; // the first failure (0 while none)
    // Under the record's lock.
    bool ended = true; // no progress thread of the run is left
    bool reporting = false; // a report has begun and not returned
    std::thread::id thread; // the progress thread's
    std::vector<std::int64_t> finishedSizes; // media uploaded so far, in upload order
};

// Everything one transfer's worker and progress thread share, held by both (never a reference
// into one thread's frame).
struct Run {
    std::shared_ptr<ProgramEditorPrivate> record;
    std::shared_ptr<ProgramEditorPrivate::Claim> claim;
    ModuleLine::Handle line; // the editor's: gone once it is being destroyed
    ns::StartTransferProgram request;
    ns::TransferProgramInfo description;
    ResultCallback callback; // the progress reports'
    std::shared_ptr<Progress> progress = std::make_shared<Progress>();
    std::shared_ptr<ReplySlot> askReply;
    ns::FtpParam terminal; // host, port, user and serial number of the terminal's FTP server
    // Frees the claim, then answers; a run that ends without it answers
    // ERR_CURL_ABORTED_BY_CALLBACK.
    std::unique_ptr<FinalAnswer> final;
};

// The host's callback never lets an exception into the SDK's threads.
void deliver(const ResultCallback& callback, unsigned short code, const std::string& text)
{
    try {
        callback(code, text.c_str());
    } catch (const std::exception& e) {
        TLOG_ERROR("ProgramEditor::transfer host callback threw: {}", LogText::thrown(e.what()));
    } catch (...) {
        TLOG_ERROR("ProgramEditor::transfer host callback threw");
    }
}

void report(const Run& run, unsigned short code, const std::string& text)
{
    deliver(run.callback, code, text);
}

// Keeps the first failure of a transfer.
void setResult(Run& run, int code)
{
    int none = 0;
    run.progress->resultCode.compare_exchange_strong(none, code);
}

// Known to the state table but not logged in on channel 0 (a missing channel entry counts as
// not logged in); a serial number the table does not know is never taken as lost.
bool terminalLost(const std::string& sn)
{
    const TarsicCoreCommon::TerminalStates states = TarsicCoreCommon::copyTerminalStates();
    const auto it = states.find(sn);
    if (it == states.end())
        return false;
    const auto channel = it->second.find(TCP_MODE_COMMAND);
    const TerminalState state = channel == it->second.end() ? NotConnected : channel->second;
    return state != LoginedBySelf;
}

ResultCallback slotFiller(
    const std::shared_ptr<ProgramEditorPrivate>& record, const std::shared_ptr<ReplySlot>& slot)
{
    return [record, slot](unsigned short code, const char* text) {
        {
            std::lock_guard<std::mutex> lock(record->m_mutex);
            if (slot->done) {
                TLOG_WARN(
                    "ProgramEditor::transfer sn={} late reply {} dropped", record->m_sn, code);
                return;
            }
            slot->done = true;
            slot->code = code;
            slot->text = text ? text : "";
        }
        record->m_wake.notify_all();
    };
}

// Waits for the slot until the reply time-out; false on a stop or a time-out (the slot is then
// closed so that a late reply is dropped). code and text are those of the reply or the failure.
bool awaitReply(Run& run, ReplySlot& slot, unsigned short& code, std::string& text)
{
    ProgramEditorPrivate& record = *run.record;
    std::unique_lock<std::mutex> lock(record.m_mutex);
    const bool answered = record.m_wake.wait_for(lock, ProgramTransfer::replyTimeout(),
        [&] { return slot.done || record.m_stopRequested.load(); });
    if (slot.done) {
        code = slot.code;
        text = slot.text;
        return true;
    }
    slot.done = true;
    code = answered ? ERR_CURL_ABORTED_BY_CALLBACK : ERR_CALLBACK_TIMEOUT;
    text = descriptionWithError(code);
    TLOG_ERROR("ProgramEditor::transfer sn={} no reply: {}", record.m_sn, code);
    return false;
}

// False when the editor is gone (nothing was sent).
bool sendCommand(Run& run, unsigned char action, const std::string& payload,
    const std::shared_ptr<ReplySlot>& slot)
{
    TarsicRequestData data(ProgramTransfer::command, action, run.request.sn, payload);
    data.type = ProgramTransfer::subCommand;
    return run.line.enter([&] {
        run.record->requester().request(data, slotFiller(run.record, slot));
        return ModuleLine::After();
    });
}

// The terminal's answer to 30/3/9 with its folders checked; a failure code otherwise.
struct FolderAnswer {
    unsigned short code = 0;
    std::string text;
    std::string uploadFolder;
    std::string mediaFolder;
};

FolderAnswer readFolders(const std::string& text, std::int64_t total)
{
    FolderAnswer out;
    ns::TransferProgramResponseData reply;
    try {
        jsonToStruct(text, reply);
    } catch (const std::exception& e) {
        out.code = ERR_JSON_EXCEPTION;
        out.text = e.what();
        return out;
    }
    bool sane = true;
    for (const ns::DirectoryInfos& d : reply.directoryInfos)
        sane = sane && d.availableSize >= 0 && d.totalSize >= 0 && d.criticalSize >= 0
            && d.reserveSize >= 0;
    const std::optional<std::string> upload
        = TransferPath::remoteFolder(reply.appliedInfos.uploadUrl);
    if (!sane || !upload) {
        TLOG_ERROR("ProgramEditor::transfer reply without usable folders or sizes: {}",
            LogText::maskedNetwork(text));
        out.code = ERR_CALLBACK_DATA_ERROR;
        out.text = descriptionWithError(ERR_CALLBACK_DATA_ERROR);
        return out;
    }
    const ProgramTransfer::StorageChoice choice = ProgramTransfer::chooseMediaFolder(total, reply);
    if (choice.code != 0) {
        out.code = choice.code;
        out.text = descriptionWithError(choice.code);
        return out;
    }
    const std::optional<std::string> media = TransferPath::remoteFolder(choice.mediaFolder);
    if (!media) {
        TLOG_ERROR("ProgramEditor::transfer media folder {} refused",
            LogText::network(choice.mediaFolder));
        out.code = ERR_CALLBACK_DATA_ERROR;
        out.text = descriptionWithError(ERR_CALLBACK_DATA_ERROR);
        return out;
    }
    out.uploadFolder = *upload;
    out.mediaFolder = *media;
    return out;
}

void logPut(const char* what, const std::string& path, unsigned short code)
{
    if (code == 0)
        TLOG_INFO("ProgramEditor::transfer {} {} uploaded", what, path);
    else
        TLOG_ERROR("ProgramEditor::transfer {} {} failed: {}", what, path, code);
}

// A put or log-in that ran into an FTP time-out: the terminal's storage does not take the
// transfer, and the next file would wait as long again.
bool stalled(unsigned short code)
{
    return code == ERR_CURL_OPERATION_TIMEDOUT || code == curlResultCode(CURLE_FTP_ACCEPT_TIMEOUT);
}

// The transfer's result for a failed put or log-in.
int mediaFailure(unsigned short code, bool stopRequested)
{
    return code == ERR_CURL_COULDNT_CONNECT || code == ERR_CURL_ABORTED_BY_CALLBACK || stopRequested
        ? ERR_CURL_ABORTED_BY_CALLBACK
        : ERR_CURL_COULDNT_CONNECT;
}

// What a failed put began writing goes, so that no half file stands under its name (unless the
// terminal is gone). A put that failed before it began leaves the terminal's file as it was: a
// medium under that name may belong to the program the terminal plays.
// The removal waits as the FTP bounds let it, unless another stop comes meanwhile or the editor
// is ending (its end never waits on the network): it gives up then.
void removeWhatThePutBegan(const Run& run, IFtpClient& client, const ns::FtpParam& param)
{
    if (!client.lastPutBeganWriting() || terminalLost(run.request.sn) || run.line.gone())
        return;
    const ProgramEditorPrivate& record = *run.record;
    const std::uint64_t before = record.m_stops;
    const ModuleLine::Handle line = run.line;
    remotecleanup::removeRemoteFile(param, TarsicCommon().getFtpPassword(run.request.sn),
        [&record, before, line] { return record.m_stops != before || line.gone(); });
}

// The icon and the program folder's files, with a client of their own that a stop reaches
// through the record; failures of a put are logged only. 0, or the failure that ends the
// transfer: a log-in that failed (nothing could be delivered) or a put that stalled.
unsigned short uploadJsonAndIcon(Run& run, const std::string& uploadFolder)
{
    ProgramEditorPrivate& record = *run.record;
    const auto own = std::make_shared<FtpClient>();
    FtpClient& client = *own;
    {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        record.m_fileClient = own;
    }
    unsigned short failure = 0;
    const int connected = client.connect(run.terminal);
    if (connected != 0) {
        failure = connected < 0 ? ERR_CURL_FAILED_INIT : curlResultCode(connected);
        TLOG_ERROR("ProgramEditor::transfer sn={} FTP log-in failed: {}", record.m_sn, failure);
    }
    auto put = [&](const char* what, const std::string& local, const std::string& name) {
        if (failure != 0 || record.m_stopRequested)
            return;
        ns::FtpParam param = run.terminal;
        param.localPath = local;
        param.remotePath = "/" + uploadFolder + "/" + name;
        unsigned short result = 0;
        client.put(param, [&](unsigned short code, const char*) { result = code; });
        logPut(what, local, result);
        if (result != 0)
            removeWhatThePutBegan(run, client, param);
        if (stalled(result))
            failure = result;
    };
    if (!run.request.iconPath.empty())
        put("icon", run.request.iconPath, run.request.iconName);
    TarsicCommon common;
    const std::string& folder = run.request.sendProgramFilePaths.programPath;
    for (const std::string& name : common.getFileNames(folder))
        put("file", folder + "/" + name, name);
    {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        record.m_fileClient = nullptr;
    }
    client.closeFtp();
    return failure;
}

// The caller holds the record's lock.
std::int64_t finishedSumLocked(const Progress& progress)
{
    std::int64_t sum = 0;
    for (std::int64_t size : progress.finishedSizes)
        sum += size;
    return sum;
}

std::int64_t finishedSum(const Run& run)
{
    std::lock_guard<std::mutex> lock(run.record->m_mutex);
    return finishedSumLocked(*run.progress);
}

// Media bytes sent so far: the finished files plus the bytes of the running put, except right
// after a file ended, when the client still reports that last file whole until the next put
// begins (its bytes are in the finished sum already). A new put that stands at exactly that
// size for a moment counts as not begun, which keeps the reports from ever going back.
std::int64_t sentBytes(const Run& run, std::int64_t current)
{
    std::lock_guard<std::mutex> lock(run.record->m_mutex);
    const Progress& progress = *run.progress;
    if (progress.finishedSizes.empty())
        return current;
    const std::int64_t done = finishedSumLocked(progress);
    return current == progress.finishedSizes.back() ? done : done + current;
}

void reportProgress(const Run& run, std::int64_t sent)
{
    ns::Progress progress {sent, run.description.transferProgram.totalSize};
    report(run, ERR_MEDIA_UPLOADING, structToJson(progress));
}

// A report begins only while the run reports (checked under the record's lock): once the
// worker has ended the reports, none begins, and the worker does not wait for one still inside
// the host.
void progressReports(Run& run)
{
    ProgramEditorPrivate& record = *run.record;
    Progress& own = *run.progress;
    std::int64_t previous = 0;
    std::unique_lock<std::mutex> lock(record.m_mutex);
    while (own.running) {
        lock.unlock();
        const std::int64_t current = record.ftpClient().getUploadProgress().m_curBytes;
        if (current == previous && terminalLost(run.request.sn)) {
            TLOG_ERROR("ProgramEditor::transfer sn={} lost during the upload", record.m_sn);
            own.running = false;
            own.transferOk = false;
            setResult(run, ERR_CURL_ABORTED_BY_CALLBACK);
            record.ftpClient().terminatePut();
            return;
        }
        previous = current;
        const std::int64_t sent = sentBytes(run, current);
        lock.lock();
        if (!own.running)
            break;
        own.reporting = true;
        lock.unlock();
        reportProgress(run, sent);
        lock.lock();
        own.reporting = false;
        record.m_wake.wait_for(lock, progressPeriod, [&] { return !own.running.load(); });
    }
}

// However the reports end (a throw included), the worker learns that none follows.
void progressLoop(const std::shared_ptr<Run>& run)
{
    ProgramEditorPrivate& record = *run->record;
    struct Ends {
        ProgramEditorPrivate& record;
        Progress& progress;
        ~Ends()
        {
            std::lock_guard<std::mutex> lock(record.m_mutex);
            progress.reporting = false;
            progress.ended = true;
            record.m_wake.notify_all();
        }
    } ends {record, *run->progress};
    {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        run->progress->thread = std::this_thread::get_id();
    }
    progressReports(*run);
}

// The media loop on the terminal's pooled client; leaves at a stop or a lost terminal, goes on
// after a failed put.
void uploadMedia(Run& run, const std::string& mediaFolder, const fs::path& scratch)
{
    ProgramEditorPrivate& record = *run.record;
    IFtpClient& client = record.ftpClient();
    ns::FtpParam listing = run.terminal;
    listing.localPath = scratch.string();
    listing.remotePath = mediaFolder;
    const ns::FileInfos present = client.getFileLists(listing);
    std::map<std::string, std::int64_t> there;
    for (const ns::FileInfo& f : present.fileInfos)
        there[f.name] = f.size;
    client.connect(run.terminal);

    TarsicCommon common;
    MediaNamer namer(common);
    for (const auto& media : run.request.sendProgramFilePaths.mediasPath) {
        const std::string& path = media.first;
        const std::string name = namer.mediaName(path);
        const std::int64_t size = namer.size(path);
        const auto listed = there.find(name);
        if (listed != there.end() && listed->second == size) {
            TLOG_INFO("ProgramEditor::transfer {} already on the terminal as {}", path, name);
            continue;
        }
        Progress& own = *run.progress;
        if (record.m_stopRequested || (!own.transferOk && !own.running)) {
            if (record.m_stopRequested)
                setResult(run, ERR_CURL_ABORTED_BY_CALLBACK);
            own.transferOk = false;
            break;
        }
        ns::FtpParam param = run.terminal;
        param.localPath = path;
        param.remotePath = "/" + mediaFolder + "/" + name;
        unsigned short result = 0;
        client.put(param, [&](unsigned short code, const char*) { result = code; });
        logPut("media", path, result);
        if (result == 0) {
            std::lock_guard<std::mutex> lock(record.m_mutex);
            own.finishedSizes.push_back(size);
            continue;
        }
        own.transferOk = false;
        setResult(run, mediaFailure(result, record.m_stopRequested));
        removeWhatThePutBegan(run, client, param);
        if (stalled(result))
            break;
    }
    client.closeFtp();
}

// A private folder for the listing files of one transfer.
std::optional<fs::path> makeScratch(Run& run)
{
    std::string base;
    run.line.enter([&] {
        base = run.record->store().getString(TarsicFieldName::FILEPATH);
        return ModuleLine::After();
    });
    std::error_code ec;
    if (base.empty() || !fs::is_directory(base, ec))
        base = fs::temp_directory_path(ec).string();
    std::string pattern = base + "/.transfer-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return fs::path(pattern);
}

// Ends the run's progress reports: once it returns, no further report of the run begins. A
// report that has begun may still be inside the host, which may stop the run and start the next
// one from there: the record is let go without waiting for it, the final answer after it
// (endOf). Waits through the record, never by a join: the progress thread may be the one
// releasing the editor.
void stopProgress(Run& run)
{
    ProgramEditorPrivate& record = *run.record;
    Progress& own = *run.progress;
    std::unique_lock<std::mutex> lock(record.m_mutex);
    own.running = false;
    record.m_wake.notify_all();
    record.m_wake.wait(lock, [&] { return own.ended || own.reporting; });
}

// Waits until the progress thread has returned, or the run is stopped (a start behind it may be
// waiting for the record, and a report still inside the host for that start); true when it has
// returned.
bool awaitProgressEnd(Run& run)
{
    ProgramEditorPrivate& record = *run.record;
    std::unique_lock<std::mutex> lock(record.m_mutex);
    record.m_wake.wait(lock, [&] { return run.progress->ended || run.claim->stopped; });
    return run.progress->ended;
}

// The final answer; the record is free for the next start from here on.
void finish(Run& run, unsigned short code, const std::string& text)
{
    run.final->give(code, text);
}

void finishStopped(Run& run)
{
    finish(run, ERR_CURL_ABORTED_BY_CALLBACK, descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK));
}

// Under the record's lock: the claim takes the record's flags for its run.
void take(ProgramEditorPrivate& record, ProgramEditorPrivate::Claim& claim)
{
    claim.taken = true;
    record.m_busy = true;
    record.m_stopRequested = false;
}

// Stops whose answer this thread is making: a run that ends on the stopping thread itself (a
// start inside the answer that cannot begin) answers at once.
thread_local int t_answeringStops = 0;

// The end of a claimed run: its claim goes (the record is free for the next start, and a start
// waiting behind it takes it), then the host hears the run's final answer, after the run's last
// progress report has returned. A stopped run's answer waits until the stop that reached it has
// answered, however quickly the run ended.
FinalAnswer::End endOf(const std::shared_ptr<ProgramEditorPrivate>& record,
    const std::shared_ptr<ProgramEditorPrivate::Claim>& claim,
    const std::shared_ptr<Progress>& progress, const ResultCallback& callback)
{
    return [record, claim, progress, callback](unsigned short code, const std::string& text) {
        {
            std::unique_lock<std::mutex> lock(record->m_mutex);
            auto& claims = record->m_claims;
            claims.erase(std::remove(claims.begin(), claims.end(), claim), claims.end());
            if (claim->taken)
                record->m_busy = false;
            record->m_wake.notify_all();
            const bool awaitStops = claim->stopped && t_answeringStops == 0;
            const std::thread::id self = std::this_thread::get_id();
            record->m_wake.wait(lock, [&] {
                return (!awaitStops || record->m_stopsAnswering == 0 || record->m_ending)
                    && (progress->ended || progress->thread == self);
            });
        }
        deliver(callback, code, text);
    };
}

// Asks the terminal for its folders; false when the run has ended (a refusal of the requester,
// which comes on this thread, or the editor's end).
bool ask(Run& run)
{
    run.askReply = std::make_shared<ReplySlot>();
    if (!sendCommand(run, ProgramTransfer::askFolders,
            structToJson(run.description.transferProgram), run.askReply)) {
        finishStopped(run);
        return false;
    }
    std::unique_lock<std::mutex> lock(run.record->m_mutex);
    if (run.askReply->done && run.askReply->code != 0) {
        const unsigned short code = run.askReply->code;
        const std::string text = run.askReply->text;
        lock.unlock();
        finish(run, code, text);
        return false;
    }
    return true;
}

// A start made while the runs before it were stopped: waits until they have let go of the
// record (their clean-up keeps to its own bounds), then takes it and asks the terminal. A stop
// or the editor's end meanwhile ends it with nothing sent.
bool awaitTurn(Run& run)
{
    ProgramEditorPrivate& record = *run.record;
    {
        std::unique_lock<std::mutex> lock(record.m_mutex);
        record.m_wake.wait(lock, [&] {
            return run.claim->stopped || run.line.gone()
                || (!record.m_busy && record.m_claims.front() == run.claim);
        });
        if (!run.claim->stopped && !run.line.gone())
            take(record, *run.claim);
    }
    if (!run.claim->taken) {
        finishStopped(run);
        return false;
    }
    if (terminalLost(run.request.sn)) {
        finishStopped(run);
        return false;
    }
    return ask(run);
}

void work(const std::shared_ptr<Run>& shared)
{
    Run& run = *shared;
    ProgramEditorPrivate& record = *run.record;
    unsigned short code = 0;
    std::string text;
    if (!awaitReply(run, *run.askReply, code, text) || code != 0) {
        finish(run, code, text);
        return;
    }
    const FolderAnswer folders = readFolders(text, run.description.transferProgram.totalSize);
    if (folders.code != 0) {
        finish(run, folders.code, folders.text);
        return;
    }
    const std::optional<fs::path> scratch = makeScratch(run);
    if (!scratch) {
        finish(run, ERR_DIR_NOT_EXIST, descriptionWithError(ERR_DIR_NOT_EXIST));
        return;
    }
    // However the worker leaves (a throw included), the scratch folder goes, and the progress
    // reports of a run that has not answered end before its final answer (once it has, the
    // record may be the next run's).
    struct Leaves {
        Run& run;
        fs::path scratch;
        ~Leaves()
        {
            std::error_code ec;
            fs::remove_all(scratch, ec);
            if (!run.final->given())
                stopProgress(run);
        }
    } leaves {run, *scratch};

    const unsigned short filesFailure = uploadJsonAndIcon(run, folders.uploadFolder);
    Progress& own = *run.progress;
    if (filesFailure != 0) {
        own.transferOk = false;
        setResult(run, mediaFailure(filesFailure, record.m_stopRequested));
    }
    {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        own.ended = false;
    }
    // Refused once the editor is ending: the run then goes on without reports.
    if (!record.m_threads->start("ProgramEditor progress", [shared] { progressLoop(shared); })) {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        own.ended = true;
    }
    faultpoint::reach("ProgramEditor worker");
    if (record.m_stopRequested)
        setResult(run, ERR_CURL_ABORTED_BY_CALLBACK);
    else if (filesFailure == 0)
        uploadMedia(run, folders.mediaFolder, *scratch);
    std::error_code ec;
    fs::remove_all(*scratch, ec);

    stopProgress(run);
    // A complete upload's last count follows the reports before it; a stop that comes meanwhile
    // ends the run without it.
    const bool ok = own.transferOk && !record.m_stopRequested && awaitProgressEnd(run)
        && !record.m_stopRequested;
    if (!ok) {
        if (record.m_stopRequested)
            setResult(run, ERR_CURL_ABORTED_BY_CALLBACK);
        const int result = own.resultCode.load();
        const auto failure
            = static_cast<unsigned short>(result ? result : ERR_CURL_ABORTED_BY_CALLBACK);
        finish(run, failure, descriptionWithError(failure));
        return;
    }
    // The last count, so that a complete upload reports its total.
    reportProgress(run, finishedSum(run));

    const ns::EndTransferProgram end
        = ProgramTransfer::confirmation(run.request, run.description, folders.uploadFolder);
    auto confirmSlot = std::make_shared<ReplySlot>();
    if (!sendCommand(
            run, ProgramTransfer::confirm, structToJson(end.endTransferProgramInfo), confirmSlot)) {
        finishStopped(run);
        return;
    }
    if (!awaitReply(run, *confirmSlot, code, text) || code != 0) {
        finish(run, code, text);
        return;
    }
    finish(run, ERR_SUCCESS, descriptionWithError(ERR_SUCCESS));
}

// Local files of the request: the program folder and each media file must exist, so that
// nothing is sent half. The icon is only named; a missing icon file fails its put alone.
unsigned short checkLocalFiles(const ns::StartTransferProgram& request)
{
    std::error_code ec;
    if (!fs::is_directory(request.sendProgramFilePaths.programPath, ec)) {
        TLOG_ERROR("ProgramEditor::startTransferProgram no program folder {}",
            request.sendProgramFilePaths.programPath);
        return ERR_DIR_NOT_EXIST;
    }
    for (const auto& media : request.sendProgramFilePaths.mediasPath) {
        if (!fs::is_regular_file(media.first, ec)) {
            TLOG_ERROR("ProgramEditor::startTransferProgram no media file {}", media.first);
            return ERR_FTP_LOCAL_FILE_NOT_EXIST;
        }
        const std::string name = TarsicCommon().spliteString(media.first);
        if (!TransferPath::plainName(name))
            return ERR_PARAM_IS_EXCEPTION;
    }
    if (!request.iconPath.empty() && !TransferPath::plainName(request.iconName))
        return ERR_PARAM_IS_EXCEPTION;
    return 0;
}

} // namespace

std::chrono::milliseconds ProgramTransfer::replyTimeout()
{
    return TransferReplyTimeout::value();
}

ProgramTransfer::StorageChoice ProgramTransfer::chooseMediaFolder(
    std::int64_t total, const ns::TransferProgramResponseData& reply)
{
    StorageChoice choice {0, reply.uploadMediaUrl};
    if (reply.directoryInfos.empty())
        return choice;
    const std::int64_t available = reply.directoryInfos.front().availableSize;
    if (available == 0)
        return {ERR_NO_SPACE_FOR_MEDIA, {}};
    if (total <= available)
        return choice;
    if (reply.directoryInfos.size() == 1)
        return {ERR_NO_SPACE_FOR_MEDIA, {}};
    if (available <= smallestUsableFree)
        return {ERR_USB_NO_SPACE_FOR_MEDIA, {}};
    for (std::size_t i = 1; i < reply.directoryInfos.size(); ++i)
        if (reply.directoryInfos[i].availableSize > total)
            return {0, reply.directoryInfos[i].directoryUrl};
    return {ERR_USB_NO_SPACE_FOR_MEDIA, {}};
}

ns::TransferProgramInfo ProgramTransfer::describe(
    const ns::StartTransferProgram& request, IDataManager& store)
{
    TarsicCommon common;
    ns::TransferProgramInfo info;
    info.sn = request.sn;
    ns::TransferProgram& program = info.transferProgram;
    program.deviceIdentifier = request.deviceIdentifier;
    std::int64_t total = 0;
    for (const auto& media : request.sendProgramFilePaths.mediasPath)
        total += common.getSignalFileSize(media.first);
    program.totalSize = total;
    program.type = "DEFAULT";
    program.source = 0;
    program.local = false;
    program.solutions.name = request.programName;
    const std::string& folder = request.sendProgramFilePaths.programPath;
    const std::size_t slash = folder.rfind('/');
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const std::int64_t id = common.programNameToProgramID(last);
    program.solutions.identifier
        = common.getStringMD5(store.getStringFromProgramID(id, TarsicFieldName::PLAN))
        + std::to_string(static_cast<long long>(std::time(nullptr)));
    return info;
}

ns::EndTransferProgram ProgramTransfer::confirmation(const ns::StartTransferProgram& request,
    const ns::TransferProgramInfo& description, const std::string& uploadFolder)
{
    ns::EndTransferProgram end;
    end.sn = request.sn;
    end.endTransferProgramInfo.playImmediately = true;
    ns::ConfirmedInfos& confirmed = end.endTransferProgramInfo.confirmedInfos;
    confirmed.identifier = description.transferProgram.solutions.identifier;
    confirmed.name = request.programName;
    confirmed.planListUrl = uploadFolder + "/planlist.json";
    confirmed.thumbnailUrl = uploadFolder + "/" + request.iconName;
    confirmed.isSupportMd5Checkout = false;
    confirmed.source = 0;
    return end;
}

void ProgramTransfer::stop(
    const std::shared_ptr<ProgramEditorPrivate>& state, const ResultCallback& answer)
{
    // The flag before the clients' stops: a put that has not begun yet sees the flag, one that
    // has begun is ended by terminatePut, whose stop holds until the client's next log-in. The
    // stopped runs, and starts waiting behind them, end by themselves with their own answers.
    struct Answering {
        ProgramEditorPrivate& record;
        explicit Answering(ProgramEditorPrivate& r)
            : record(r)
        {
            std::lock_guard<std::mutex> lock(record.m_mutex);
            ++record.m_stopsAnswering;
            ++t_answeringStops;
        }
        ~Answering()
        {
            {
                std::lock_guard<std::mutex> lock(record.m_mutex);
                --record.m_stopsAnswering;
                --t_answeringStops;
            }
            record.m_wake.notify_all();
        }
    } answering {*state};
    state->stopRuns();
    answer(ERR_SUCCESS, descriptionWithError(ERR_SUCCESS).c_str());
}

void ProgramTransfer::start(const std::shared_ptr<ProgramEditorPrivate>& record,
    const ns::StartTransferProgram& request, ResultCallback callback)
{
    const unsigned short refusal = checkLocalFiles(request);
    if (refusal != 0) {
        callback(refusal, descriptionWithError(refusal).c_str());
        return;
    }
    auto run = std::make_shared<Run>();
    run->record = record;
    run->request = request;
    run->line = record->m_threads->line();
    run->description = describe(request, record->store()); // a throw is the request guard's
    auto address = record->store().terminalFields(
        request.sn, {TarsicFieldName::ip, TarsicFieldName::ftpPort});
    run->terminal.hostIp = address[TarsicFieldName::ip];
    run->terminal.port
        = static_cast<std::int32_t>(IDataManager::integerOf(address[TarsicFieldName::ftpPort]));
    run->terminal.username = "admin";
    run->terminal.sn = request.sn;

    // Taken at once when no run holds the record; taken to wait behind the runs that do when
    // each of them is stopped (they wind down, and the host may start again on the stop's
    // answer); refused while one runs.
    auto claim = std::make_shared<ProgramEditorPrivate::Claim>();
    bool refused = false;
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(record->m_mutex);
        const auto& claims = record->m_claims;
        refused = !std::all_of(claims.begin(), claims.end(),
            [](const std::shared_ptr<ProgramEditorPrivate::Claim>& c) { return c->stopped; });
        if (!refused) {
            now = claims.empty();
            record->m_claims.push_back(claim);
            if (now)
                take(*record, *claim);
        }
    }
    if (refused) {
        TLOG_ERROR("ProgramEditor::startTransferProgram sn={} already transferring", request.sn);
        callback(ERR_TRANSFER_RUNNING, "a transfer to this terminal is running");
        return;
    }
    run->claim = claim;
    run->callback = callback;
    run->final
        = std::make_unique<FinalAnswer>(endOf(record, claim, run->progress, std::move(callback)),
            ERR_CURL_ABORTED_BY_CALLBACK, descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK));
    record->joinSpentWorkers();

    FinalAnswer& final = *run->final;
    final.guard("ProgramEditor::startTransferProgram", [&] {
        if (terminalLost(request.sn)) {
            finishStopped(*run);
            return;
        }
        if (now && !ask(*run))
            return;
        const bool started = record->m_threads->start("ProgramEditor worker", [run, now] {
            run->final->guard("ProgramEditor worker", [&] {
                if (now || awaitTurn(*run))
                    work(run);
            });
        });
        if (!started)
            finishStopped(*run);
    });
}
