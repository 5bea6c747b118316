#include "http/httpttools.h"

#include "curlglobal/curlglobal.h"
#include "filehelper/filehelper.h"
#include "http/httptransfercontext.h"
#include "http/reservedhost.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "ownthreads/faultpoint.h"
#include "ownthreads/ownthreads.h"
#include "settings/settings.h"
#include "sidefile/sidefile.h"
#include "spdlogger/spdlogger.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct TransferContext;

// The process-wide records (the latest file transfer of any run) and the file transfers running
// now, which stopHttpOperate() reaches.
std::mutex g_progressMutex;
ns::Progress g_uploadProgress;
ns::Progress g_downloadProgress;
std::set<TransferContext*> g_running;

constexpr const char* feedbackHostKey = "feedbackHost";
constexpr const char* feedbackHostDefault = "feedback.tarsic.invalid";

// The bound of a reply body held in memory; file downloads stream to disk and have none.
constexpr const char* replyMaxBytesKey = "httpReplyMaxBytes";
constexpr long long replyMaxBytesDefault = 64LL * 1024 * 1024;

// Larger receive blocks than libcurl's default, as the curl tool uses: fewer write and
// progress calls per byte of a large download.
constexpr long receiveBufferSize = 256 * 1024;

struct EasyHandle {
    CURL* handle = curl_easy_init();
    EasyHandle() = default;
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    ~EasyHandle()
    {
        if (handle)
            curl_easy_cleanup(handle);
    }
};

struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list); }
    bool set(const std::list<std::string>& lines)
    {
        for (const std::string& line : lines) {
            curl_slist* next = curl_slist_append(list, line.c_str());
            if (!next)
                return false;
            list = next;
        }
        return true;
    }
};

struct MimeForm {
    curl_mime* mime;
    explicit MimeForm(CURL* h)
        : mime(curl_mime_init(h))
    {
    }
    MimeForm(const MimeForm&) = delete;
    MimeForm& operator=(const MimeForm&) = delete;
    ~MimeForm()
    {
        curl_mime_free(mime);
        for (const int fd : opened)
            ::close(fd);
    }
    bool field(const std::string& name, const std::string& value)
    {
        curl_mimepart* part = curl_mime_addpart(mime);
        return part && curl_mime_name(part, name.c_str()) == CURLE_OK
            && curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
    }
    // A file part read from the path's file as it is now, by the reader below; a fifo or a
    // device is not waited on, and only a plain file is taken.
    bool file(const std::string& name, const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return false;
        opened.push_back(fd);
        struct stat st { };
        return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && file(name, path, fd);
    }
    // The content of an open file, read at its own offsets, so that the descriptor's position
    // is not used and a rewind of the transfer reads it again from the start. The part is the
    // size the file had when the form was made: what is written on while it is sent is not
    // read (the part's declared length would no longer hold).
    struct Descriptor {
        int fd;
        curl_off_t size = 0;
        curl_off_t offset = 0;
    };
    bool file(const std::string& name, const std::string& path, int fd)
    {
        struct stat st { };
        if (::fstat(fd, &st) != 0)
            return false;
        sources.push_back(
            std::make_unique<Descriptor>(Descriptor {fd, static_cast<curl_off_t>(st.st_size)}));
        curl_mimepart* part = curl_mime_addpart(mime);
        return part && curl_mime_name(part, name.c_str()) == CURLE_OK
            && curl_mime_data_cb(part, static_cast<curl_off_t>(st.st_size), readAt, seekTo, nullptr,
                   sources.back().get())
            == CURLE_OK
            && curl_mime_filename(part, fileNameOf(path).c_str()) == CURLE_OK;
    }
    static std::size_t readAt(char* buffer, std::size_t size, std::size_t count, void* arg)
    {
        auto* source = static_cast<Descriptor*>(arg);
        const curl_off_t left = source->size > source->offset ? source->size - source->offset : 0;
        const std::size_t wanted
            = std::min(size * count, static_cast<std::size_t>(std::min<curl_off_t>(left, 1 << 30)));
        if (wanted == 0)
            return 0;
        const ssize_t n = ::pread(source->fd, buffer, wanted, source->offset);
        // A file cut shorter meanwhile can no longer fill its part: the request ends at once
        // (the peer would wait for the missing bytes).
        if (n <= 0)
            return CURL_READFUNC_ABORT;
        source->offset += n;
        return static_cast<std::size_t>(n);
    }
    static int seekTo(void* arg, curl_off_t offset, int origin)
    {
        if (origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;
        static_cast<Descriptor*>(arg)->offset = offset;
        return CURL_SEEKFUNC_OK;
    }
    std::vector<std::unique_ptr<Descriptor>> sources;
    std::vector<int> opened; // the descriptors of the path parts, closed with the form
    // The text after the last "/" (the whole path when it has none).
    static std::string fileNameOf(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
};

// A plain file that can be opened for reading (a fifo is not waited on).
bool readable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st { };
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return plain;
}

// Collects the value of a "Content-Range" reply header ("bytes */TOTAL" on a 416 answer).
std::size_t contentRangeOf(char* data, std::size_t size, std::size_t count, void* target)
{
    const std::size_t bytes = size * count;
    static const std::string name = "content-range:";
    if (bytes > name.size()) {
        std::string line(data, bytes);
        std::string head = line.substr(0, name.size());
        for (char& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == name)
            *static_cast<std::string*>(target) = line.substr(name.size());
    }
    return bytes;
}

// The total of a Content-Range value, -1 when it names none.
std::int64_t totalOfContentRange(const std::string& value)
{
    const size_t slash = value.rfind('/');
    if (slash == std::string::npos)
        return -1;
    size_t i = slash + 1;
    std::int64_t total = 0;
    bool digits = false;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        total = total * 10 + (value[i] - '0');
        digits = true;
    }
    return digits ? total : -1;
}

// Copies the plain file at path (when there is one) into the stream and sets its size: the
// start of a download that continues it. False when it could not be read or written whole.
bool copyExisting(const std::string& path, FILE* into, std::int64_t& size)
{
    size = 0;
    FILE* from = std::fopen(path.c_str(), "rb");
    if (!from)
        return errno == ENOENT;
    std::vector<char> buffer(receiveBufferSize);
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), from);
        if (n > 0 && std::fwrite(buffer.data(), 1, n, into) != n) {
            ok = false;
            break;
        }
        size += static_cast<std::int64_t>(n);
        if (n < buffer.size()) {
            ok = !std::ferror(from);
            break;
        }
    }
    std::fclose(from);
    return ok;
}

// The end of one object's transfers: at once, or once a moment has come. Read on the transfers'
// threads (the progress callback), set from any thread.
class EndSwitch {
public:
    void set() { m_now = true; }
    void setAfter(std::chrono::milliseconds grace)
    {
        const std::int64_t at = std::chrono::duration_cast<std::chrono::nanoseconds>(
            (std::chrono::steady_clock::now() + grace).time_since_epoch())
                                    .count();
        std::int64_t was = m_at.load();
        while (at < was && !m_at.compare_exchange_weak(was, at)) { }
    }
    explicit operator bool() const
    {
        if (m_now)
            return true;
        const std::int64_t at = m_at.load();
        return at != never
            && std::chrono::steady_clock::now().time_since_epoch() >= std::chrono::nanoseconds(at);
    }

private:
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
    std::atomic<bool> m_now {false};
    std::atomic<std::int64_t> m_at {never};
};

// Context of the progress callback of one transfer.
struct TransferContext {
    const EndSwitch* abort = nullptr; // the owner is going away
    // File transfers: the run whose stop ends them and whose record they write.
    HttpTransferContext* run = nullptr;
    bool upload = false; // which of the run's records the transfer writes
    std::int64_t resumeOffset = 0; // bytes the local file had before a download resumed
    std::atomic<bool> stoppedByAll {false}; // stopHttpOperate() came while it ran

    TransferContext(const EndSwitch* abortSwitch, HttpTransferContext* runContext, bool isUpload)
        : abort(abortSwitch)
        , run(runContext)
        , upload(isUpload)
    {
    }
};

// Keeps a file transfer in the list of running transfers while it lives.
class RunningTransfer {
public:
    explicit RunningTransfer(TransferContext& context)
        : m_context(context)
    {
        std::lock_guard<std::mutex> lock(g_progressMutex);
        (context.upload ? g_uploadProgress : g_downloadProgress) = ns::Progress {};
        g_running.insert(&context);
    }
    RunningTransfer(const RunningTransfer&) = delete;
    RunningTransfer& operator=(const RunningTransfer&) = delete;
    ~RunningTransfer()
    {
        std::lock_guard<std::mutex> lock(g_progressMutex);
        g_running.erase(&m_context);
    }

private:
    TransferContext& m_context;
};

// A reply body collected in memory, up to the bound read from the settings when the request
// starts (a value below 1 keeps the default).
struct ReplySink {
    explicit ReplySink(std::string& target)
        : text(target)
    {
        const long long configured = Settings::number(replyMaxBytesKey, replyMaxBytesDefault);
        limit = static_cast<std::size_t>(configured > 0 ? configured : replyMaxBytesDefault);
    }
    std::string& text; // may hold an earlier request's reply, which does not count
    std::size_t limit = 0;
    std::size_t received = 0;
    bool exceeded = false;
};

// The file a download writes into. Only the body of a 200 to a request for the whole file, or
// of a 206 to a Range request, is the file: the first write of any other answer (a redirect's
// page, a part the request did not ask for) ends the transfer without writing.
struct DownloadSink {
    FILE* file = nullptr;
    CURL* handle = nullptr;
    bool ranged = false; // the request asks for the rest of a file from an offset
    bool checked = false;
    bool refused = false;
};

// A 200 to a Range request is refused by libcurl itself (it cannot be appended).
bool fileStatus(long status, bool ranged)
{
    return status == 200 || (status == 206 && ranged);
}

void sleepUnlessAborted(int ms, const EndSwitch* abort)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (abort && *abort)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

// The abort switch and the workers of one httptTools object and of the run objects made from
// it. Workers hold it by shared pointer, so a worker whose callback destroys the object never
// touches freed memory.
struct httptTools::Shared {
    EndSwitch closing;
    OwnThreads workers;
};

struct HttpTransfer {
    static constexpr const char* anyWebProtocol = "http,https";

    // Settings every request shares; the reply (when given) collects the body up to its bound.
    // An address without a scheme goes over https (libcurl would guess http, or ftp for a host
    // named ftp.*).
    static void common(
        CURL* h, const std::string& url, ReplySink* reply, const char* protocols = anyWebProtocol)
    {
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "https");
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        if (reply) {
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &httptTools::receive_data);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, reply);
            // A declared length past the bound is refused before any of the body is read.
            curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(reply->limit));
        }
    }

    // The protocols the address of a storage grant may name. The grant is the reply of a
    // service, not a setting: it may take plain http only when the user's setting reached that
    // service over plain http; otherwise its bytes and signature could leave unencrypted.
    static const char* grantProtocols(const std::string& serviceUrl)
    {
        static const std::string plain = "http://";
        std::string scheme = serviceUrl.substr(0, plain.size());
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return scheme == plain ? anyWebProtocol : "https";
    }

    static void progress(CURL* h, TransferContext* context)
    {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &httptTools::progressCallback);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, context);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    // A reply that outgrew its bound ends as libcurl ends one whose declared length does.
    static CURLcode perform(CURL* h, const std::string& url, const ReplySink* reply = nullptr)
    {
        // An unconfigured service host is never looked up (see reservedhost.h).
        if (reservedhost::isInvalidDomain(reservedhost::hostOfUrl(url)))
            return CURLE_COULDNT_RESOLVE_HOST;
        CURLcode res = curl_easy_perform(h);
        if (res == CURLE_UNSUPPORTED_PROTOCOL)
            TLOG_ERROR("httptTools request not sent, its address's scheme is not allowed: {}",
                LogMask::withoutQueries(url));
        if (res == CURLE_WRITE_ERROR && reply && reply->exceeded)
            res = CURLE_FILESIZE_EXCEEDED;
        if (res == CURLE_FILESIZE_EXCEEDED && reply)
            TLOG_ERROR("httptTools reply larger than {} bytes, request ended", reply->limit);
        return res;
    }

    static CURLcode post(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, std::string& reply, long timeout, const EndSwitch* abort)
    {
        curlGlobalInitOnce();
        EasyHandle easy;
        if (!easy.handle)
            return CURLE_FAILED_INIT;
        HeaderList list;
        if (!list.set(headers))
            return CURLE_OUT_OF_MEMORY;
        ReplySink sink(reply);
        common(easy.handle, url, &sink);
        curl_easy_setopt(easy.handle, CURLOPT_POST, 1L);
        curl_easy_setopt(
            easy.handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy.handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(easy.handle, CURLOPT_HTTPHEADER, list.list);
        curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT, timeout);
        TransferContext context(abort, nullptr, false);
        if (abort)
            progress(easy.handle, &context);
        return perform(easy.handle, url, &sink);
    }

    static CURLcode get(const std::string& url, const std::list<std::string>* headers,
        std::string& reply, long timeout, const EndSwitch* abort)
    {
        curlGlobalInitOnce();
        EasyHandle easy;
        if (!easy.handle)
            return CURLE_FAILED_INIT;
        HeaderList list;
        if (headers && !list.set(*headers))
            return CURLE_OUT_OF_MEMORY;
        ReplySink sink(reply);
        common(easy.handle, url, &sink);
        curl_easy_setopt(easy.handle, CURLOPT_HTTPGET, 1L);
        if (headers)
            curl_easy_setopt(easy.handle, CURLOPT_HTTPHEADER, list.list);
        curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT, timeout);
        curl_easy_setopt(easy.handle, CURLOPT_CONNECTTIMEOUT, 5L);
        TransferContext context(abort, nullptr, false);
        if (abort)
            progress(easy.handle, &context);
        return perform(easy.handle, url, &sink);
    }

    // The object-storage form of the run; totalTimeout 0 means none. A run stopped before the
    // form is sent sends nothing.
    static CURLcode ossForm(const std::string& url, const std::list<std::string>& headers,
        const ns::UploadInfoOSS& info, std::string& reply, long totalTimeout,
        const EndSwitch* abort, HttpTransferContext& run)
    {
        curlGlobalInitOnce();
        run.setUploadProgress(ns::Progress {});
        TransferContext context(abort, &run, true);
        RunningTransfer running(context);
        if (run.terminated()) {
            TLOG_INFO("httptTools form upload not sent, its run was stopped");
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (!readable(info.file)) {
            TLOG_ERROR("httptTools form upload, local file cannot be read, path = {}", info.file);
            return CURLE_READ_ERROR;
        }
        EasyHandle easy;
        if (!easy.handle)
            return CURLE_FAILED_INIT;
        HeaderList list;
        if (!list.set(headers))
            return CURLE_OUT_OF_MEMORY;
        MimeForm form(easy.handle);
        if (!form.mime || !form.field("OSSAccessKeyId", info.OSSAccessKeyId)
            || !form.field("policy", info.policy) || !form.field("signature", info.signature)
            || !form.field("callback", info.callback) || !form.field("key", info.key)
            || !form.file("file", info.file))
            return CURLE_OUT_OF_MEMORY;
        ReplySink sink(reply);
        // The form goes to the host of a grant of the feedback service.
        common(easy.handle, url, &sink, grantProtocols(httptTools::feedbackServiceUrl("")));
        curl_easy_setopt(easy.handle, CURLOPT_HTTPHEADER, list.list);
        curl_easy_setopt(easy.handle, CURLOPT_MIMEPOST, form.mime);
        if (totalTimeout > 0)
            curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT, totalTimeout);
        curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_TIME, 60L);
        progress(easy.handle, &context);
        const CURLcode res = perform(easy.handle, url, &sink);
        // The storage keeps the file only when it answers 2xx (its refusal, an expired grant's
        // 403 or a redirect, has a body of its own that reads as no failure): anything else is
        // the transfer's failure, never a file reported stored.
        long status = 0;
        curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
        if (res == CURLE_OK && (status < 200 || status > 299)) {
            TLOG_ERROR("httptTools form upload refused by the storage, http status {}, url = {}",
                status, LogMask::withoutQueries(url));
            return CURLE_HTTP_RETURNED_ERROR;
        }
        return res;
    }

    static bool upload(const std::string& url, const std::list<std::string>& headers,
        const std::map<std::string, uploadContent>& fields, std::string& reply,
        const EndSwitch* abort, long* httpStatus = nullptr, const char* protocols = anyWebProtocol)
    {
        if (httpStatus)
            *httpStatus = 0;
        curlGlobalInitOnce();
        EasyHandle easy;
        if (!easy.handle) {
            TLOG_ERROR("curl init error");
            return false;
        }
        HeaderList list;
        MimeForm form(easy.handle);
        if (!list.set(headers) || !form.mime)
            return false;
        const std::pair<const std::string, uploadContent>* filePart = nullptr;
        for (const auto& entry : fields) {
            if (entry.second.isFile) {
                filePart = &entry; // only the last file entry in key order is sent
                continue;
            }
            if (!form.field(entry.first, entry.second.value))
                return false;
        }
        if (filePart && filePart->second.descriptor >= 0) {
            if (!form.file(filePart->first, filePart->second.value, filePart->second.descriptor))
                return false;
        } else if (filePart) {
            if (!readable(filePart->second.value)) {
                TLOG_ERROR("http upload failed, local file cannot be read, path = {}",
                    filePart->second.value);
                return false;
            }
            if (!form.file(filePart->first, filePart->second.value))
                return false;
        }
        ReplySink sink(reply);
        common(easy.handle, url, &sink, protocols);
        curl_easy_setopt(easy.handle, CURLOPT_HTTPHEADER, list.list);
        curl_easy_setopt(easy.handle, CURLOPT_MIMEPOST, form.mime);
        curl_easy_setopt(easy.handle, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(easy.handle, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy.handle, CURLOPT_LOW_SPEED_TIME, 60L);
        TransferContext context(abort, nullptr, false);
        if (abort)
            progress(easy.handle, &context);
        const CURLcode res = perform(easy.handle, url, &sink);
        if (res != CURLE_OK) {
            TLOG_ERROR("http upload failed,curlcode = {}", static_cast<int>(res));
            return false;
        }
        if (httpStatus)
            curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, httpStatus);
        return true;
    }
};

httptTools::httptTools()
    : m_shared(std::make_shared<Shared>())
    , m_run(std::make_shared<HttpTransferContext>())
{
}

httptTools::httptTools(const httptTools& other)
    : m_shared(std::make_shared<Shared>())
    , m_run(std::make_shared<HttpTransferContext>())
{
    m_run->allowUploads(other.m_run->uploadsAllowed());
}

httptTools& httptTools::operator=(const httptTools& other)
{
    if (this != &other)
        m_run->allowUploads(other.m_run->uploadsAllowed());
    return *this;
}

httptTools::httptTools(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
    , m_run(std::make_shared<HttpTransferContext>())
    , m_ownRun(true)
{
}

httptTools httptTools::newRun() const
{
    return httptTools(m_shared);
}

httptTools::~httptTools()
{
    // A run object leaves the workers to the object it was made from.
    if (m_ownRun)
        return;
    m_shared->closing.set();
    // A worker whose own callback let go of this object joins none: the workers keep the shared
    // state alive and end on their own.
    m_shared->workers.end();
}

void httptTools::startWorker(
    ResultCallback callback, std::function<void(Shared&, const ResultCallback&)> body)
{
    std::shared_ptr<Shared> shared = m_shared;
    // Set with the request's last answer (every answer but a progress one is the last): a throw
    // after it answers nothing more.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // The caller's callback never lets an exception out onto the worker thread.
    ResultCallback guarded = [callback, answered](unsigned short code, const char* text) {
        if (code != ERR_MEDIA_UPLOADING)
            answered->store(true);
        if (!callback) {
            TLOG_ERROR("httptTools callback is empty, code = {}", code);
            return;
        }
        try {
            callback(code, text);
        } catch (const std::exception& e) {
            TLOG_ERROR("httptTools callback threw: {}", LogText::thrown(e.what()));
        } catch (...) {
            TLOG_ERROR("httptTools callback threw an unknown exception");
        }
    };
    // Whatever the body throws, a request it has not answered yet answers its failure once.
    auto run = [shared, guarded, answered, body = std::move(body)]() {
        unsigned short code = ERR_COMMON;
        std::string text;
        try {
            faultpoint::reach("httptTools worker");
            body(*shared, guarded);
            return;
        } catch (const nlohmann::json::exception& e) {
            code = ERR_JSON_EXCEPTION;
            text = Utf8Text::wellFormed(e.what());
        } catch (const std::bad_alloc&) {
            code = ERR_JSON_EXCEPTION;
            text = "bad allocation";
        } catch (const std::exception& e) {
            text = Utf8Text::wellFormed(e.what());
        } catch (...) {
            text = "unknown exception";
        }
        TLOG_ERROR("httptTools worker ended with an exception, code = {}", code);
        if (!answered->load())
            guarded(code, text.c_str());
    };
    // A run whose parent object has gone has nobody left to join its workers: refused (with
    // no lock held, so the caller may send its next request from the answer).
    bool started = false;
    if (shared->closing)
        TLOG_ERROR("httptTools request after its owner closed");
    else
        started = shared->workers.start("tarsic-http", std::move(run));
    if (!started)
        guarded(ERR_COMMON, "request error");
}

CURLcode httptTools::HttpPost(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, std::string& reply)
{
    return HttpTransfer::post(url, headers, body, reply, 5, nullptr);
}

CURLcode httptTools::HttpFeedBackPost(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, std::string& reply)
{
    return HttpTransfer::post(url, headers, body, reply, 10, nullptr);
}

CURLcode httptTools::HttpGet(const std::string& url, std::string& reply, int timeoutSeconds)
{
    return HttpTransfer::get(url, nullptr, reply, timeoutSeconds, nullptr);
}

bool httptTools::HttpGet(const std::string& url, const std::list<std::string>& headers,
    const std::string&, std::string& reply)
{
    const CURLcode res = HttpTransfer::get(url, &headers, reply, 10, &m_shared->closing);
    if (res != CURLE_OK) {
        TLOG_ERROR("httptTools::HttpGet {} error, ret:{}", LogMask::withoutQueries(url),
            static_cast<int>(res));
        return false;
    }
    return true;
}

TarsicError httptTools::HttpGet(const std::string& url, const std::string& localPath)
{
    HttpTransferContext run;
    return download(url, localPath, run);
}

TarsicError httptTools::downloadFile(const std::string& url, const std::string& localPath)
{
    return download(url, localPath, *m_run);
}

TarsicError httptTools::download(
    const std::string& url, const std::string& localPath, HttpTransferContext& run)
{
    const std::string parent = FileHelper::getFileParentPath(localPath);
    if (!FileHelper::mkPath(parent) || !FileHelper::dirExist(parent)) {
        TLOG_ERROR("httptTools::HttpGet mkpath error, path = {}", localPath);
        return ERR_DIR_NOT_EXIST;
    }
    curlGlobalInitOnce();
    EasyHandle easy;
    if (!easy.handle)
        return ERR_HTTP_HANDLE_FAILED;
    run.setDownloadProgress(ns::Progress {});
    TransferContext context(nullptr, &run, false);
    RunningTransfer running(context);
    if (run.terminated()) {
        TLOG_INFO("httptTools::HttpGet not started, its run was stopped");
        return curlResultCode(CURLE_ABORTED_BY_CALLBACK);
    }
    // The bytes of this run go to a side file of its own, which takes the name only once the
    // whole file is there: no partial file stands under the name, and two downloads to one name
    // never write into one file. A file already under the name is continued: its bytes are the
    // side file's start, and the request asks for the rest.
    if (FileHelper::dirExist(localPath)) {
        TLOG_ERROR("out file open failed, file path = {}", localPath);
        return ERR_LOCAL_FILE_OPEN_FAILED;
    }
    SideFile side(localPath);
    if (!side.create() || !side.stream()) {
        TLOG_ERROR("out file open failed, file path = {}", localPath);
        return ERR_LOCAL_FILE_OPEN_FAILED;
    }
    FILE* file = side.stream();
    std::int64_t offset = 0;
    if (!copyExisting(localPath, file, offset)) {
        TLOG_ERROR("httptTools::HttpGet cannot continue {}", localPath);
        return curlResultCode(CURLE_WRITE_ERROR);
    }
    context.resumeOffset = offset;
    TLOG_INFO("httptTools::HttpGet local file length = {}", offset);
    CURL* h = easy.handle;
    HttpTransfer::common(h, url, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 3600L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, receiveBufferSize);
    // An error page must never be appended to the file as if it were its content.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    DownloadSink sink {file, h, offset > 0};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &httptTools::my_write_func);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    HttpTransfer::progress(h, &context);
    if (offset > 0)
        curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
    std::string contentRange;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &contentRangeOf);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &contentRange);
    CURLcode res = HttpTransfer::perform(h, url);
    bool restart = res == CURLE_RANGE_ERROR && offset > 0; // the server ignored the Range request
    bool complete = false; // the file under the name is the server's whole file already
    if (res == CURLE_HTTP_RETURNED_ERROR && offset > 0) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status == 416) {
            // Nothing left to fetch: the file is complete when its size is the server's total;
            // a local file of another size is not the server's file and is fetched again.
            const std::int64_t total = totalOfContentRange(contentRange);
            if (total < 0 || total == offset) {
                res = CURLE_OK;
                complete = true;
            } else {
                restart = true;
            }
        }
    }
    if (restart) {
        // Nothing was appended; the file cannot be continued and is fetched again.
        TLOG_WARN("httptTools::HttpGet cannot resume, downloading again, url = {}",
            LogMask::withoutQueries(url));
        if (std::fflush(file) == 0 && ftruncate(fileno(file), 0) == 0
            && std::fseek(file, 0, SEEK_SET) == 0) {
            {
                std::lock_guard<std::mutex> lock(g_progressMutex);
                context.resumeOffset = 0;
                g_downloadProgress = ns::Progress {};
            }
            run.setDownloadProgress(ns::Progress {});
            curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
            sink.ranged = sink.checked = sink.refused = false;
            res = HttpTransfer::perform(h, url);
        }
    }
    // libcurl's error status begins at 400: a redirect (not followed), a 204 or a 304 completes
    // as a transfer, but brings no file.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (!complete && (sink.refused || (res == CURLE_OK && !fileStatus(status, sink.ranged)))) {
        TLOG_ERROR("httptTools::HttpGet answered with status {}, no file, url = {}", status,
            LogMask::withoutQueries(url));
        res = CURLE_HTTP_RETURNED_ERROR;
    }
    TLOG_INFO("curl_easy_perform end : {}", static_cast<int>(res));
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    if (complete)
        return ERR_SUCCESS; // the side file goes, the file under the name stays as it is
    if (!side.close() && res == CURLE_OK)
        res = CURLE_WRITE_ERROR;
    if (res != CURLE_OK)
        return curlResultCode(res); // the side file goes, the name keeps what it held
    if (!side.commit()) {
        TLOG_ERROR("httptTools::HttpGet cannot put the file in place, path = {}", localPath);
        return ERR_LOCAL_FILE_OPEN_FAILED;
    }
    return ERR_SUCCESS;
}

CURLcode httptTools::HttpFilePost(const std::string& url, const std::list<std::string>& headers,
    const ns::UploadInfoOSS& info, std::string& reply)
{
    return HttpTransfer::ossForm(url, headers, info, reply, 3600, &m_shared->closing, *m_run);
}

CURLcode httptTools::HttpLogFilePost(const std::string& url, const std::list<std::string>& headers,
    const ns::UploadInfoOSS& info, std::string& reply)
{
    return HttpTransfer::ossForm(url, headers, info, reply, 0, &m_shared->closing, *m_run);
}

bool httptTools::httpUpload(const std::string& url, const std::list<std::string>& headers,
    const std::map<std::string, uploadContent>& form, std::string& reply)
{
    return HttpTransfer::upload(url, headers, form, reply, &m_shared->closing);
}

bool httptTools::httpUpload(const std::string& url, const std::list<std::string>& headers,
    const std::map<std::string, uploadContent>& form, std::string& reply, long& httpStatus)
{
    return HttpTransfer::upload(url, headers, form, reply, &m_shared->closing, &httpStatus);
}

bool httptTools::httpGrantUpload(const std::string& url, const std::string& serviceUrl,
    const std::list<std::string>& headers, const std::map<std::string, uploadContent>& form,
    std::string& reply, long& httpStatus)
{
    return HttpTransfer::upload(url, headers, form, reply, &m_shared->closing, &httpStatus,
        HttpTransfer::grantProtocols(serviceUrl));
}

std::string httptTools::checkNetworkUrl()
{
    return feedbackServiceUrl("/app/getToken");
}

std::string httptTools::feedbackServiceUrl(const std::string& path)
{
    // A configured value that names its scheme is used as it is (a test server on loopback).
    const std::string host = Settings::text(feedbackHostKey, feedbackHostDefault);
    return Settings::withScheme(host) + path;
}

ns::UploadInfoOSS httptTools::storageForm(const ns::GetOssUploadAuthInfoResponseData& grant,
    const std::string& key, const std::string& file)
{
    ns::UploadInfoOSS form;
    form.OSSAccessKeyId = grant.accessid;
    form.policy = grant.policy;
    form.signature = grant.signature;
    form.callback = grant.callback;
    form.key = key;
    form.file = file;
    return form;
}

bool httptTools::httpCheckNetwork()
{
    std::string discarded;
    const std::string url = checkNetworkUrl();
    const CURLcode res = HttpTransfer::get(url, nullptr, discarded, 30, &m_shared->closing);
    const bool ok = res == CURLE_OK;
    TLOG_INFO("httptTools::httpCheckNetwork {}",
        ok ? "success" : "failed, code = " + std::to_string(res));
    return ok;
}

void httptTools::startPost(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, long timeoutSeconds, bool feedback, ResultCallback callback)
{
    startWorker(std::move(callback),
        [url, headers, body, timeoutSeconds, feedback, run = m_run](
            Shared& shared, const ResultCallback& cb) {
            if (!run->uploadsAllowed()) {
                cb(ERR_FEEDBACK_STOP_UPLOAD, "stop upload");
                return;
            }
            std::string reply;
            const CURLcode res
                = HttpTransfer::post(url, headers, body, reply, timeoutSeconds, &shared.closing);
            if (res == CURLE_OK)
                cb(0, reply.c_str());
            else if (res == CURLE_FILESIZE_EXCEEDED)
                cb(curlResultCode(res), descriptionWithError(curlResultCode(res)).c_str());
            else if (res == CURLE_COULDNT_RESOLVE_HOST
                || (feedback && res == CURLE_COULDNT_CONNECT))
                cb(ERR_NETWORK_CONNECT_FAILED,
                    descriptionWithError(ERR_NETWORK_CONNECT_FAILED).c_str());
            else if (feedback && res == CURLE_OPERATION_TIMEDOUT)
                cb(ERR_FEEDBACK_POST_TIMEOUT,
                    descriptionWithError(ERR_FEEDBACK_POST_TIMEOUT).c_str());
            else
                cb(ERR_COMMON, "request error");
        });
}

void httptTools::AsynHttpPost(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, ResultCallback callback)
{
    startPost(url, headers, body, 5, false, std::move(callback));
}

void httptTools::AsynHttpFeedBackPost(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, ResultCallback callback)
{
    startPost(url, headers, body, 10, true, std::move(callback));
}

void httptTools::AsynHttpGet(const std::string& url, ResultCallback callback)
{
    startWorker(std::move(callback), [url](Shared& shared, const ResultCallback& cb) {
        CURLcode res = CURLE_OK;
        std::string reply;
        for (int attempt = 0; attempt < 3; ++attempt) {
            reply.clear(); // a failed attempt's partial body is not part of the answer
            res = HttpTransfer::get(url, nullptr, reply, 5, &shared.closing);
            if (res == CURLE_OK)
                break;
            sleepUnlessAborted(500, &shared.closing);
            if (shared.closing)
                break;
        }
        if (res == CURLE_OK)
            cb(0, reply.c_str());
        else
            cb(static_cast<unsigned short>(res), "request error");
    });
}

void httptTools::AsynHttpFilePost(const std::string& url, const std::list<std::string>& headers,
    const ns::FeedBackInfo& feedback, const ns::GetOssUploadAuthInfoResponse& auth,
    const std::string& keyPrefix, ResultCallback callback)
{
    startWorker(std::move(callback),
        [url, headers, attacheds = feedback.attacheds, data = auth.data, keyPrefix, run = m_run](
            Shared& shared, const ResultCallback& cb) {
            if (!run->uploadsAllowed()) {
                cb(ERR_FEEDBACK_STOP_UPLOAD, "stop upload");
                return;
            }
            std::string reply;
            std::string failure = "upload failed picture:";
            CURLcode res = CURLE_OK;
            for (const ns::Attacheds& attached : attacheds) {
                if (!run->uploadsAllowed())
                    break;
                const ns::UploadInfoOSS info = storageForm(data,
                    data.dir + "/" + keyPrefix + "-" + MimeForm::fileNameOf(attached.dir),
                    attached.dir);
                res = HttpTransfer::ossForm(url, headers, info, reply, 3600, &shared.closing, *run);
                if (res != CURLE_OK) {
                    failure += attached.dir;
                    break;
                }
                cb(ERR_MEDIA_UPLOADING, reply.c_str());
            }
            if (!run->uploadsAllowed())
                cb(ERR_FEEDBACK_STOP_UPLOAD, "stop upload");
            else if (res == CURLE_OK)
                cb(0, reply.c_str());
            else if (res == CURLE_COULDNT_RESOLVE_HOST)
                cb(ERR_NETWORK_CONNECT_FAILED,
                    descriptionWithError(ERR_NETWORK_CONNECT_FAILED).c_str());
            else if (res == CURLE_OPERATION_TIMEDOUT)
                cb(ERR_FEEDBACK_POST_TIMEOUT,
                    descriptionWithError(ERR_FEEDBACK_POST_TIMEOUT).c_str());
            else if (res == CURLE_UNSUPPORTED_PROTOCOL || res == CURLE_HTTP_RETURNED_ERROR)
                cb(curlResultCode(res), descriptionWithError(curlResultCode(res)).c_str());
            else
                cb(static_cast<unsigned short>(res), failure.c_str());
        });
}

void httptTools::AsynHttpLogFilePost(const std::string& url, const std::list<std::string>& headers,
    const ns::UploadInfoOSS& info, ResultCallback callback)
{
    startWorker(std::move(callback),
        [url, headers, info, run = m_run](Shared& shared, const ResultCallback& cb) {
            std::string reply;
            const CURLcode res
                = HttpTransfer::ossForm(url, headers, info, reply, 0, &shared.closing, *run);
            // A grant refused for its scheme says so by a code of its own (libcurl's 1 would
            // read as the common failure), and so does a storage's refusal (its 22 would read
            // as a transfer error).
            if (res == CURLE_UNSUPPORTED_PROTOCOL || res == CURLE_HTTP_RETURNED_ERROR)
                cb(curlResultCode(res), descriptionWithError(curlResultCode(res)).c_str());
            else
                cb(static_cast<unsigned short>(res), reply.c_str());
        });
}

ns::Progress httptTools::getUploadProgress()
{
    std::lock_guard<std::mutex> lock(g_progressMutex);
    return g_uploadProgress;
}

ns::Progress httptTools::getDownloadProgress()
{
    std::lock_guard<std::mutex> lock(g_progressMutex);
    return g_downloadProgress;
}

ns::Progress httptTools::runUploadProgress() const
{
    return m_ownRun ? m_run->uploadProgress() : getUploadProgress();
}

ns::Progress httptTools::runDownloadProgress() const
{
    return m_ownRun ? m_run->downloadProgress() : getDownloadProgress();
}

void httptTools::terminateRun()
{
    if (m_ownRun)
        m_run->terminate();
    else
        stopHttpOperate();
}

void httptTools::stopUploadFile(bool flag)
{
    m_run->allowUploads(flag);
}

void httptTools::endTransfers(std::chrono::milliseconds grace)
{
    if (grace.count() <= 0)
        m_shared->closing.set();
    else
        m_shared->closing.setAfter(grace);
}

void httptTools::stopHttpOperate()
{
    std::lock_guard<std::mutex> lock(g_progressMutex);
    for (TransferContext* running : g_running)
        running->stoppedByAll = true;
}

std::size_t httptTools::receive_data(char* data, std::size_t size, std::size_t count, void* reply)
{
    const std::size_t bytes = size * count;
    ReplySink& sink = *static_cast<ReplySink*>(reply);
    // A reply that grows past its bound (one sent without a length) ends with a write error,
    // which perform reports as the bound's code.
    if (bytes > sink.limit - sink.received) {
        sink.exceeded = true;
        return 0;
    }
    try {
        sink.text.append(data, bytes);
        sink.received += bytes;
    } catch (const std::exception&) {
        return 0; // libcurl ends the transfer with a write error
    }
    return bytes;
}

std::size_t httptTools::my_write_func(char* data, std::size_t size, std::size_t count, void* file)
{
    DownloadSink& sink = *static_cast<DownloadSink*>(file);
    if (!sink.checked) {
        long status = 0;
        curl_easy_getinfo(sink.handle, CURLINFO_RESPONSE_CODE, &status);
        sink.checked = true;
        sink.refused = !fileStatus(status, sink.ranged);
    }
    if (sink.refused)
        return 0; // libcurl ends the transfer; the status decides its code
    return std::fwrite(data, 1, size * count, sink.file);
}

// Called by libcurl on the transferring thread, many times a second. It only stores the
// transfer's record in its run and in the process-wide one, without pausing, so that reporting
// never limits the transfer rate.
int httptTools::progressCallback(void* context, curl_off_t downloadTotal, curl_off_t downloaded,
    curl_off_t uploadTotal, curl_off_t uploaded)
{
    const TransferContext* c = static_cast<const TransferContext*>(context);
    if (c->abort && *c->abort)
        return 1;
    if (!c->run)
        return 0;
    if (c->stoppedByAll || c->run->terminated()) {
        TLOG_INFO("download stop");
        return 1;
    }
    std::lock_guard<std::mutex> lock(g_progressMutex);
    if (c->upload) {
        g_uploadProgress = ns::Progress {uploaded, uploadTotal};
        c->run->setUploadProgress(g_uploadProgress);
    } else {
        g_downloadProgress
            = ns::Progress {downloaded + c->resumeOffset, downloadTotal + c->resumeOffset};
        c->run->setDownloadProgress(g_downloadProgress);
    }
    return 0;
}
