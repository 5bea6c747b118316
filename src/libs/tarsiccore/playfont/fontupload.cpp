/*
 * Installs fonts on a terminal: local checks, a query for the remote folder, the FTP uploads, then
 * a registering command whose answer becomes the final one. start runs on the caller's thread up
 * to the query and hands over to work on a worker, while progressLoop reports from a second
 * thread. The threads share one Run, whose mutex and wake carry the replies, the upload flags and
 * the stop request. Once start holds m_busy, the outcome goes out through the run's FinalAnswer,
 * which frees the slot first.
 */
#include "playfont/fontupload.h"

#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "logmask/logtext.h"
#include "ownthreads/faultpoint.h"
#include "records/appupdate/appupdaterecords.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tcp/encswhat.h"
#include "transferpath/transferpath.h"
#include "transferpath/transferreplytimeout.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr auto progressPeriod = std::chrono::milliseconds(500);

} // namespace

FontUpload::FontUpload(ITarsicRequester& requester, IDataManager& store)
    : m_requester(requester)
    , m_store(store)
{
}

// The run is copied under m_mutex and stopped after that lock is released, so m_mutex and the
// run's own mutex are not held together here, and the copy keeps the run alive during stop.
FontUpload::~FontUpload()
{
    m_threads.end([this] {
        std::shared_ptr<Run> current;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            current = m_current;
        }
        if (current)
            current->stop();
    });
}

// Ends both kinds of waiting: the flag with the wake-up releases awaitReply, and terminatePut
// reaches the client, which knows nothing of wake. Setting the flag under the mutex keeps a waiter
// from missing it between its check and its sleep.
void FontUpload::Run::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    client->terminatePut();
}

// Compares with the last name kept, across the border between fonts too: {a, a, b} followed by {b,
// a} gives a, b, a. The later a stays, so it is uploaded and counted again.
std::vector<std::string> FontUpload::fileList(const ns::UpdateFontDetail& fonts)
{
    std::vector<std::string> files;
    for (const ns::UpdateFontInfo& font : fonts.fonts)
        for (const std::string& name : font.file)
            if (files.empty() || files.back() != name)
                files.push_back(name);
    return files;
}

// The callback owns the run and the reply, so an answer that comes after the worker has left still
// writes to living objects. Whoever sets done first, this callback or awaitReply, decides the
// reply.
ResultCallback FontUpload::filler(
    const std::shared_ptr<Run>& run, const std::shared_ptr<Reply>& reply)
{
    return [run, reply](unsigned short code, const char* text) {
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            if (reply->done)
                return;
            reply->done = true;
            reply->code = code;
            reply->text = text ? text : "";
        }
        run->wake.notify_all();
    };
}

// False on a time-out or when the module is being destroyed (a late reply is then dropped).
bool FontUpload::awaitReply(Run& run, Reply& reply)
{
    std::unique_lock<std::mutex> lock(run.mutex);
    run.wake.wait_for(
        lock, TransferReplyTimeout::value(), [&] { return reply.done || run.stopping; });
    if (reply.done)
        return true;
    // Closing the reply here makes filler drop a later answer, so the caller can read code and
    // text without the lock.
    reply.done = true;
    reply.code = run.stopping ? ERR_CURL_ABORTED_BY_CALLBACK : ERR_CALLBACK_TIMEOUT;
    reply.text = descriptionWithError(reply.code);
    return false;
}

void FontUpload::start(
    const ns::UpdateFont& request, std::shared_ptr<IFtpClient> client, ResultCallback callback)
{
    const std::vector<std::string> files = fileList(request.taskInfo);
    std::int64_t total = 0;
    for (const std::string& name : files) {
        std::error_code ec;
        const std::string local = request.localFontPath + "/" + name;
        // The name is judged before the disk is asked about it, so ../a.ttf ends here whether or
        // not such a file exists.
        if (!TransferPath::relativeName(name)) {
            TLOG_ERROR("PlayFont::updateFont font file {} refused", name);
            callback(ERR_PARAM_IS_EXCEPTION, descriptionWithError(ERR_PARAM_IS_EXCEPTION).c_str());
            return;
        }
        if (!fs::is_regular_file(local, ec)) {
            TLOG_ERROR("PlayFont::updateFont no font file {}", local);
            callback(ERR_FTP_LOCAL_FILE_NOT_EXIST,
                descriptionWithError(ERR_FTP_LOCAL_FILE_NOT_EXIST).c_str());
            return;
        }
        total += static_cast<std::int64_t>(fs::file_size(local, ec));
    }
    // Test and set in one step: of two starts at the same moment one gets through. The checks
    // above come first, so their early returns have no slot to give back.
    if (m_busy.exchange(true)) {
        callback(ERR_TRANSFER_RUNNING, "a transfer to this terminal is running");
        return;
    }
    m_threads.joinEnded();
    auto run = std::make_shared<Run>(std::move(callback));
    run->request = request;
    // From here on client is not null; stop and work use it without a check.
    run->client = client ? std::move(client) : std::make_shared<FtpClient>();
    run->files = files;
    run->total = total;
    run->folderReply = std::make_shared<Reply>();
    // The slot is free before the final answer, so a start from inside that answer is taken;
    // it makes a run of its own and leaves this one alone. Once the module is gone only the
    // run is left to answer.
    Run* const own = run.get();
    // The run is captured as a raw pointer because it owns final: a shared one would make a cycle
    // and the run would not be freed.
    run->final = std::make_unique<FinalAnswer>(
        [own, line = m_threads.line(), this](unsigned short code, const std::string& text) {
            line.enter([this] {
                m_busy = false;
                return ModuleLine::After {};
            });
            own->reports.report(code, text, true);
        },
        ERR_CURL_ABORTED_BY_CALLBACK, descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current = run;
    }

    // From here the run answers through its guard alone, a throw included.
    run->final->guard("PlayFont::updateFont", [&] {
        TarsicRequestData query(WHAT_FONT, ACTION_GET, request.sn, std::string());
        query.type = 0;
        m_requester.request(query, filler(run, run->folderReply));
        // Stays with done false unless the query has already failed; a success or no answer yet is
        // left to the worker.
        Reply refusal;
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            if (run->folderReply->done && run->folderReply->code != 0)
                refusal = *run->folderReply; // a refusal of the requester came on this thread
        }
        if (refusal.done) {
            run->final->give(refusal.code, refusal.text);
            return;
        }
        // The worker has a guard of its own, as the outer one covers just this thread's call. If
        // no worker starts, nobody else would end the run, so it is ended here.
        if (!m_threads.start("PlayFont worker", [run, line = m_threads.line(), this] {
                run->final->guard("PlayFont worker", [&] { work(run, line, this); });
            }))
            run->final->giveFailure();
    });
}

void FontUpload::progressLoop(Run& run)
{
    std::unique_lock<std::mutex> lock(run.mutex);
    while (run.uploading) {
        // The report runs the host's callback, which may take time or destroy the module, so it is
        // made without the lock.
        lock.unlock();
        // Finished files plus the current one: with a.ttf of 150000 bytes done and 30000 bytes of
        // the next sent, m_curBytes is 180000.
        const ns::Progress progress {
            run.completed.load() + run.client->getUploadProgress().m_curBytes, run.total};
        run.reports.report(ERR_MEDIA_UPLOADING, structToJson(progress), false);
        lock.lock();
        run.wake.wait_for(lock, progressPeriod, [&] { return !run.uploading; });
    }
    run.progressEnded = true;
    lock.unlock();
    run.wake.notify_all();
}

// self may be gone at any moment, so it is used inside line.enter alone; everything else comes
// from the run.
void FontUpload::work(
    const std::shared_ptr<Run>& run, const ModuleLine::Handle& line, FontUpload* self)
{
    auto finish
        = [&](unsigned short code, const std::string& text) { run->final->give(code, text); };
    auto abort = [&] {
        finish(ERR_CURL_ABORTED_BY_CALLBACK, descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK));
    };
    const Reply& folderReply = *run->folderReply;
    // A time-out or a stop has filled code and text too, so one branch answers those and a refusal
    // by the terminal.
    if (!awaitReply(*run, *run->folderReply) || folderReply.code != 0) {
        TLOG_ERROR("[{}:{}:{}] getPlayFontUploadPath error,code:{}", __FILE__, __func__, __LINE__,
            folderReply.code);
        finish(folderReply.code, folderReply.text);
        return;
    }
    ns::FontPath path;
    try {
        jsonToStruct(folderReply.text, path);
    } catch (const std::exception& e) {
        finish(ERR_JSON_EXCEPTION, e.what());
        return;
    }
    if (path.fontPath.empty()) {
        TLOG_ERROR("[{}:{}:{}] fontPath not exist", __FILE__, __func__, __LINE__);
        finish(ERR_PATH_NOT_EXIST, descriptionWithError(ERR_PATH_NOT_EXIST));
        return;
    }
    const std::optional<std::string> folder = TransferPath::remoteFolder(path.fontPath);
    if (!folder) {
        TLOG_ERROR("PlayFont::upload font folder {} refused", LogText::network(path.fontPath));
        finish(ERR_CALLBACK_DATA_ERROR, descriptionWithError(ERR_CALLBACK_DATA_ERROR));
        return;
    }

    TLOG_INFO("[{}:{}:{}] PlayFont::upload begin", __FILE__, __func__, __LINE__);
    const ns::UpdateFont& request = run->request;
    IFtpClient& client = *run->client;
    ns::FtpParam param;
    param.username = "admin";
    param.sn = request.sn;
    {
        // Set before the progress thread starts, which would otherwise find false and end at once.
        std::lock_guard<std::mutex> lock(run->mutex);
        run->uploading = true;
    }
    bool progressStarted = false;
    // However the worker leaves the upload (a throw included), the progress reports end first.
    struct EndsUploading {
        Run& run;
        bool& progressStarted;
        ~EndsUploading()
        {
            std::unique_lock<std::mutex> lock(run.mutex);
            run.uploading = false;
            run.wake.notify_all();
            // Without a progress thread nobody sets progressEnded, and the wait would not end.
            if (progressStarted)
                run.wake.wait(lock, [this] { return run.progressEnded; });
        }
    } endsUploading {*run, progressStarted};
    const bool reached = line.enter([&] {
        auto address = self->m_store.terminalFields(
            request.sn, {TarsicFieldName::ip, TarsicFieldName::ftpPort});
        param.hostIp = address[TarsicFieldName::ip];
        param.port
            = static_cast<std::int32_t>(IDataManager::integerOf(address[TarsicFieldName::ftpPort]));
        progressStarted = self->m_threads.start("PlayFont progress", [run] { progressLoop(*run); });
        return ModuleLine::After {};
    });
    if (!reached) {
        abort();
        return;
    }
    unsigned short failure = progressStarted ? 0 : ERR_CURL_ABORTED_BY_CALLBACK;
    if (failure == 0)
        client.connect(param);
    TarsicCommon common;
    for (const std::string& name : run->files) {
        if (failure != 0)
            break;
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            if (run->stopping) {
                failure = ERR_CURL_ABORTED_BY_CALLBACK;
                break;
            }
        }
        faultpoint::reach("PlayFont worker");
        ns::FtpParam put = param;
        put.localPath = request.localFontPath + "/" + name;
        put.remotePath = "/" + *folder + "/" + name;
        unsigned short result = 0;
        client.put(put, [&](unsigned short code, const char*) { result = code; });
        TLOG_INFO("[{}:{}:{}] PlayFont::ftpPut() error, errorCode:{}", __FILE__, __func__, __LINE__,
            result);
        run->completed += common.getSignalFileSize(put.localPath);
        if (result != 0)
            failure = result;
    }
    client.closeFtp();
    {
        // The progress thread ends by itself; this thread waits for its end through the run,
        // never by a join (the progress thread may be the one destroying the module).
        std::unique_lock<std::mutex> lock(run->mutex);
        run->uploading = false;
        run->wake.notify_all();
        if (progressStarted)
            run->wake.wait(lock, [&] { return run->progressEnded; });
        // A stop outranks the result of the cut transfer, so the host hears of the abort.
        if (run->stopping)
            failure = ERR_CURL_ABORTED_BY_CALLBACK;
    }
    if (failure != 0) {
        finish(failure, descriptionWithError(failure));
        return;
    }

    TLOG_INFO("[{}:{}:{}] PlayFont::updateFontInfo() begin", __FILE__, __func__, __LINE__);
    // A fresh reply is needed: folderReply is already done, so filler would drop the answer.
    auto registered = std::make_shared<Reply>();
    TarsicRequestData record(WHAT_FONT, 8, request.sn, structToJson(request.taskInfo));
    record.type = 2;
    if (!line.enter([&] {
            self->m_requester.request(record, filler(run, registered));
            return ModuleLine::After {};
        })) {
        abort();
        return;
    }
    // The return value is not needed, as the reply holds the terminal's answer, the time-out or
    // the abort either way.
    awaitReply(*run, *registered);
    finish(registered->code, registered->text);
}
