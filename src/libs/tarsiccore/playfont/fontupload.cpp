#include "playfont/fontupload.h"

#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "logmask/logtext.h"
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

namespace fs = std::filesystem;

namespace {

constexpr auto progressPeriod = std::chrono::milliseconds(500);

} // namespace

FontUpload::FontUpload(ITarsicRequester& requester, IDataManager& store)
    : m_requester(requester)
    , m_store(store)
{
}

FontUpload::~FontUpload()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    std::shared_ptr<Run> current;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        current = m_current;
    }
    if (current)
        current->client->terminatePut();
    joinWorker();
    for (std::thread& t : m_spent)
        if (t.joinable())
            t.detach(); // only a destruction from inside the worker's own answer gets here
}

void FontUpload::joinWorker()
{
    std::vector<std::thread> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_worker.joinable())
            m_spent.push_back(std::move(m_worker));
        std::vector<std::thread> keep;
        for (std::thread& t : m_spent)
            (t.get_id() == std::this_thread::get_id() ? keep : done).push_back(std::move(t));
        m_spent = std::move(keep);
    }
    for (std::thread& t : done)
        t.join();
}

std::vector<std::string> FontUpload::fileList(const ns::UpdateFontDetail& fonts)
{
    std::vector<std::string> files;
    for (const ns::UpdateFontInfo& font : fonts.fonts)
        for (const std::string& name : font.file)
            if (files.empty() || files.back() != name)
                files.push_back(name);
    return files;
}

void FontUpload::answer(Run& run, unsigned short code, const std::string& text)
{
    try {
        run.callback(code, text.c_str());
    } catch (const std::exception& e) {
        TLOG_ERROR("PlayFont host callback threw: {}", e.what());
    } catch (...) {
        TLOG_ERROR("PlayFont host callback threw");
    }
}

ResultCallback FontUpload::filler(const std::shared_ptr<Reply>& reply)
{
    std::weak_ptr<FontUpload> self = weak_from_this();
    return [self, reply](unsigned short code, const char* text) {
        std::shared_ptr<FontUpload> upload = self.lock();
        if (!upload)
            return;
        {
            std::lock_guard<std::mutex> lock(upload->m_mutex);
            if (reply->done)
                return;
            reply->done = true;
            reply->code = code;
            reply->text = text ? text : "";
        }
        upload->m_wake.notify_all();
    };
}

bool FontUpload::awaitReply(Reply& reply)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, TransferReplyTimeout::value(), [&] { return reply.done || m_stopping; });
    if (reply.done)
        return true;
    reply.done = true;
    reply.code = ERR_CALLBACK_TIMEOUT;
    reply.text = descriptionWithError(ERR_CALLBACK_TIMEOUT);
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
    if (m_busy.exchange(true)) {
        callback(ERR_TRANSFER_RUNNING, "a transfer to this terminal is running");
        return;
    }
    joinWorker();
    auto run = std::make_shared<Run>();
    run->request = request;
    run->client = client ? std::move(client) : std::make_shared<FtpClient>();
    run->callback = std::move(callback);
    run->files = files;
    run->total = total;
    run->folderReply = std::make_shared<Reply>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_current = run;
    }

    TarsicRequestData query(WHAT_FONT, ACTION_GET, request.sn, std::string());
    query.type = 0;
    m_requester.request(query, filler(run->folderReply));
    std::unique_lock<std::mutex> lock(m_mutex);
    if (run->folderReply->done && run->folderReply->code != 0) {
        // A refusal of the requester came on this thread.
        const Reply reply = *run->folderReply;
        lock.unlock();
        m_busy = false;
        answer(*run, reply.code, reply.text);
        return;
    }
    m_worker = std::thread([this, run] { work(run); });
}

void FontUpload::progressLoop(Run& run)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (run.uploading) {
        lock.unlock();
        const ns::Progress progress {
            run.completed.load() + run.client->getUploadProgress().m_curBytes, run.total};
        answer(run, ERR_MEDIA_UPLOADING, structToJson(progress));
        lock.lock();
        m_wake.wait_for(lock, progressPeriod, [&] { return !run.uploading; });
    }
}

void FontUpload::work(const std::shared_ptr<Run>& run)
{
    // The slot is free before the final answer, so a start from inside that answer is taken;
    // it makes a run of its own and leaves this one alone.
    auto finish = [this, &run](unsigned short code, const std::string& text) {
        m_busy = false;
        answer(*run, code, text);
    };
    const Reply& folderReply = *run->folderReply;
    if (!awaitReply(*run->folderReply) || folderReply.code != 0) {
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
    param.hostIp = m_store.getStringFromSN(request.sn, TarsicFieldName::ip);
    param.port
        = static_cast<std::int32_t>(m_store.getIntFromSN(request.sn, TarsicFieldName::ftpPort));
    param.username = "admin";
    param.sn = request.sn;
    client.connect(param);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        run->uploading = true;
    }
    std::thread progress([this, run] { progressLoop(*run); });
    unsigned short failure = 0;
    TarsicCommon common;
    for (const std::string& name : run->files) {
        if (m_stopping) {
            failure = ERR_CURL_ABORTED_BY_CALLBACK;
            break;
        }
        ns::FtpParam put = param;
        put.localPath = request.localFontPath + "/" + name;
        put.remotePath = "/" + *folder + "/" + name;
        unsigned short result = 0;
        client.put(put, [&](unsigned short code, const char*) { result = code; });
        TLOG_INFO("[{}:{}:{}] PlayFont::ftpPut() error, errorCode:{}", __FILE__, __func__, __LINE__,
            result);
        run->completed += common.getSignalFileSize(put.localPath);
        if (result != 0) {
            failure = result;
            break;
        }
    }
    client.closeFtp();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        run->uploading = false;
    }
    m_wake.notify_all();
    progress.join();
    if (failure != 0) {
        finish(failure, descriptionWithError(failure));
        return;
    }

    TLOG_INFO("[{}:{}:{}] PlayFont::updateFontInfo() begin", __FILE__, __func__, __LINE__);
    auto registered = std::make_shared<Reply>();
    TarsicRequestData record(WHAT_FONT, 8, request.sn, structToJson(request.taskInfo));
    record.type = 2;
    m_requester.request(record, filler(registered));
    awaitReply(*registered);
    finish(registered->code, registered->text);
}
