#include "programeditor/programtransfer.h"

#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "logmask/logtext.h"
#include "programeditor/medianamer.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "transferpath/transferpath.h"
#include "updatehelper/remotecleanup.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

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

// Everything one transfer's worker and progress thread share.
struct Run {
    std::shared_ptr<ProgramEditorPrivate> record;
    ns::StartTransferProgram request;
    ns::TransferProgramInfo description;
    ResultCallback callback;
    std::shared_ptr<ReplySlot> askReply;
    ns::FtpParam terminal; // host, port, user and serial number of the terminal's FTP server
};

// The host's callback never lets an exception into the SDK's threads.
void deliver(const ResultCallback& callback, unsigned short code, const std::string& text)
{
    try {
        callback(code, text.c_str());
    } catch (const std::exception& e) {
        TLOG_ERROR("ProgramEditor::transfer host callback threw: {}", e.what());
    } catch (...) {
        TLOG_ERROR("ProgramEditor::transfer host callback threw");
    }
}

void report(const Run& run, unsigned short code, const std::string& text)
{
    deliver(run.callback, code, text);
}

// Keeps the first failure of a transfer.
void setResult(ProgramEditorPrivate& record, int code)
{
    int none = 0;
    record.m_resultCode.compare_exchange_strong(none, code);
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

void sendCommand(Run& run, unsigned char action, const std::string& payload,
    const std::shared_ptr<ReplySlot>& slot)
{
    TarsicRequestData data(ProgramTransfer::command, action, run.request.sn, payload);
    data.type = ProgramTransfer::subCommand;
    run.record->requester().request(data, slotFiller(run.record, slot));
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
// The removal waits as the FTP bounds let it, unless another stop comes meanwhile (the host's, or
// the editor's end, which waits for this thread).
void removeWhatThePutBegan(const Run& run, IFtpClient& client, const ns::FtpParam& param)
{
    if (!client.lastPutBeganWriting() || terminalLost(run.request.sn))
        return;
    const ProgramEditorPrivate& record = *run.record;
    const std::uint64_t before = record.m_stops;
    remotecleanup::removeRemoteFile(param, TarsicCommon().getFtpPassword(run.request.sn),
        [&record, before] { return record.m_stops != before; });
}

// The icon and the program folder's files, with a client of their own that a stop reaches
// through the record; failures of a put are logged only. 0, or the failure that ends the
// transfer: a log-in that failed (nothing could be delivered) or a put that stalled.
unsigned short uploadJsonAndIcon(Run& run, const std::string& uploadFolder)
{
    ProgramEditorPrivate& record = *run.record;
    FtpClient client;
    {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        record.m_fileClient = &client;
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

std::int64_t finishedSum(ProgramEditorPrivate& record)
{
    std::lock_guard<std::mutex> lock(record.m_mutex);
    std::int64_t sum = 0;
    for (std::int64_t size : record.m_finishedSizes)
        sum += size;
    return sum;
}

// Media bytes sent so far: the finished files plus the bytes of the running put, except right
// after a file ended, when the client still reports that file alone.
std::int64_t sentBytes(ProgramEditorPrivate& record, std::int64_t current)
{
    if (record.m_finishedCount <= 0)
        return current;
    const std::int64_t done = finishedSum(record);
    return done == current ? current : done + current;
}

void reportProgress(const Run& run, std::int64_t sent)
{
    ns::Progress progress {sent, run.description.transferProgram.totalSize};
    report(run, ERR_MEDIA_UPLOADING, structToJson(progress));
}

void progressReports(Run& run)
{
    ProgramEditorPrivate& record = *run.record;
    std::int64_t previous = 0;
    std::unique_lock<std::mutex> lock(record.m_mutex);
    while (record.m_running) {
        lock.unlock();
        const std::int64_t current = record.ftpClient().getUploadProgress().m_curBytes;
        if (current == previous && terminalLost(run.request.sn)) {
            TLOG_ERROR("ProgramEditor::transfer sn={} lost during the upload", record.m_sn);
            record.m_running = false;
            record.m_transferOk = false;
            setResult(record, ERR_CURL_ABORTED_BY_CALLBACK);
            record.ftpClient().terminatePut();
            return;
        }
        previous = current;
        reportProgress(run, sentBytes(record, current));
        lock.lock();
        record.m_wake.wait_for(lock, progressPeriod, [&] { return !record.m_running.load(); });
    }
}

// The worker's run may end as soon as the end is marked: the record is held apart from it.
void progressLoop(Run& run)
{
    const std::shared_ptr<ProgramEditorPrivate> record = run.record;
    progressReports(run);
    std::lock_guard<std::mutex> lock(record->m_mutex);
    record->m_progressEnded = true;
    record->m_wake.notify_all();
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
        if (record.m_stopRequested || (!record.m_transferOk && !record.m_running)) {
            if (record.m_stopRequested)
                setResult(record, ERR_CURL_ABORTED_BY_CALLBACK);
            record.m_transferOk = false;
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
            record.m_finishedSizes.push_back(size);
            record.m_finishedCount += 1;
            continue;
        }
        record.m_transferOk = false;
        setResult(record, mediaFailure(result, record.m_stopRequested));
        removeWhatThePutBegan(run, client, param);
        if (stalled(result))
            break;
    }
    client.closeFtp();
}

// A private folder for the listing files of one transfer.
std::optional<fs::path> makeScratch(IDataManager& store)
{
    std::string base = store.getString(TarsicFieldName::FILEPATH);
    std::error_code ec;
    if (base.empty() || !fs::is_directory(base, ec))
        base = fs::temp_directory_path(ec).string();
    std::string pattern = base + "/.transfer-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return fs::path(pattern);
}

// Ends the progress reports and waits for the progress thread's end through the record, never
// by a join: the progress thread may be the one releasing the editor.
void stopProgress(ProgramEditorPrivate& record)
{
    std::unique_lock<std::mutex> lock(record.m_mutex);
    record.m_running = false;
    record.m_wake.notify_all();
    record.m_wake.wait(lock, [&] { return record.m_progressEnded; });
}

// Lets go of the record, so that the next start is taken, then answers the stops that reached
// the run and gives answer.
void letGo(ProgramEditorPrivate& record, const std::function<void()>& answer)
{
    std::vector<ResultCallback> stops;
    {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        record.m_busy = false;
        stops.swap(record.m_stopAnswers);
    }
    record.m_wake.notify_all();
    for (const ResultCallback& stop : stops)
        deliver(stop, ERR_SUCCESS, descriptionWithError(ERR_SUCCESS));
    if (answer)
        answer();
}

// The final answer; the record is free for the next start from here on.
void finish(Run& run, unsigned short code, const std::string& text)
{
    letGo(*run.record, [callback = run.callback, code, text] { deliver(callback, code, text); });
}

void work(Run run)
{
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
    const std::optional<fs::path> scratch = makeScratch(record.store());
    if (!scratch) {
        finish(run, ERR_DIR_NOT_EXIST, descriptionWithError(ERR_DIR_NOT_EXIST));
        return;
    }

    const unsigned short filesFailure = uploadJsonAndIcon(run, folders.uploadFolder);
    if (filesFailure != 0) {
        record.m_transferOk = false;
        setResult(record, mediaFailure(filesFailure, record.m_stopRequested));
    }
    {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        record.m_progressEnded = false;
    }
    // Refused once the editor is ending: the run then goes on without reports.
    if (!record.m_threads.start("ProgramEditor progress", [&run] { progressLoop(run); })) {
        std::lock_guard<std::mutex> lock(record.m_mutex);
        record.m_progressEnded = true;
    }
    if (record.m_stopRequested)
        setResult(record, ERR_CURL_ABORTED_BY_CALLBACK);
    else if (filesFailure == 0)
        uploadMedia(run, folders.mediaFolder, *scratch);
    std::error_code ec;
    fs::remove_all(*scratch, ec);

    const bool ok = record.m_transferOk && !record.m_stopRequested;
    stopProgress(record);
    if (!ok) {
        const int result = record.m_resultCode.load();
        finish(run, static_cast<unsigned short>(result ? result : ERR_CURL_ABORTED_BY_CALLBACK),
            descriptionWithError(
                static_cast<unsigned short>(result ? result : ERR_CURL_ABORTED_BY_CALLBACK)));
        return;
    }
    // The last count, so that a complete upload reports its total.
    reportProgress(run, finishedSum(record));

    const ns::EndTransferProgram end
        = ProgramTransfer::confirmation(run.request, run.description, folders.uploadFolder);
    auto confirmSlot = std::make_shared<ReplySlot>();
    sendCommand(
        run, ProgramTransfer::confirm, structToJson(end.endTransferProgramInfo), confirmSlot);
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
    ProgramEditorPrivate& record = *state;
    // The flag before the clients' stops: a put that has not begun yet sees the flag, one that
    // has begun is ended by terminatePut, whose stop holds until the client's next log-in.
    // A running transfer takes the answer along and gives it once it has let go of the record
    // (a start made on it is taken), from its own thread; the call returns at once.
    std::unique_lock<std::mutex> lock(record.m_mutex);
    ++record.m_stops;
    record.m_stopRequested = true;
    if (record.m_fileClient)
        record.m_fileClient->terminatePut();
    const bool running = record.m_busy;
    if (running)
        record.m_stopAnswers.push_back(answer);
    lock.unlock();
    record.ftpClient().terminatePut();
    record.m_wake.notify_all();
    if (!running)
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
    bool running = false;
    {
        // Taken together with the reset of the run's flags: a stop either finds the record free
        // (and its flag is cleared here) or reaches this run.
        std::lock_guard<std::mutex> lock(record->m_mutex);
        running = record->m_busy;
        if (!running) {
            record->m_busy = true;
            record->m_transferOk = true;
            record->m_running = true;
            record->m_finishedCount = 0;
            record->m_stopRequested = false;
            record->m_resultCode = 0;
            record->m_finishedSizes.clear();
        }
    }
    if (running) {
        TLOG_ERROR("ProgramEditor::startTransferProgram sn={} already transferring", request.sn);
        callback(ERR_TRANSFER_RUNNING, "a transfer to this terminal is running");
        return;
    }
    record->joinSpentWorkers();

    Run run;
    run.record = record;
    run.request = request;
    run.callback = std::move(callback);
    try {
        run.description = describe(request, record->store());
    } catch (...) {
        letGo(*record, nullptr);
        throw; // answered by the request guard
    }
    run.terminal.hostIp = record->store().getStringFromSN(request.sn, TarsicFieldName::ip);
    run.terminal.port = static_cast<std::int32_t>(
        record->store().getIntFromSN(request.sn, TarsicFieldName::ftpPort));
    run.terminal.username = "admin";
    run.terminal.sn = request.sn;
    if (terminalLost(request.sn)) {
        finish(
            run, ERR_CURL_ABORTED_BY_CALLBACK, descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK));
        return;
    }

    run.askReply = std::make_shared<ReplySlot>();
    sendCommand(run, askFolders, structToJson(run.description.transferProgram), run.askReply);
    {
        // A refusal of the requester (not connected, not logged in) came on this thread.
        std::unique_lock<std::mutex> lock(record->m_mutex);
        if (run.askReply->done && run.askReply->code != 0) {
            const unsigned short code = run.askReply->code;
            const std::string text = run.askReply->text;
            lock.unlock();
            finish(run, code, text);
            return;
        }
    }
    auto owned = std::make_shared<Run>(std::move(run));
    if (!record->m_threads.start("ProgramEditor worker", [owned] { work(std::move(*owned)); })) {
        finish(*owned, ERR_CURL_ABORTED_BY_CALLBACK,
            descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK));
    }
}
