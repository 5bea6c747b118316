#include "ftp/ftpclient.h"

#include "curlglobal/curlglobal.h"
#include "logmask/logtext.h"
#include "settings/settings.h"
#include "sidefile/sidefile.h"
#include "spdlogger/spdlogger.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

static_assert(std::is_same<curl_off_t, std::int64_t>::value,
    "the progress callback is declared with std::int64_t for curl_off_t");

namespace {

using FtpCallback = std::function<void(unsigned short, const char*)>;

// Larger receive blocks than libcurl's default, as the curl tool uses: fewer write and
// progress calls per byte.
constexpr long receiveBufferSize = 256 * 1024;

// A remote path as it goes into an address: every byte but the unreserved URL characters is
// percent-encoded (non-ASCII UTF-8 bytes too) and each "/" stays as the folder separator.
// libcurl decodes the path again before it sends the folder and file names to the server, so
// names holding "#", "?", "%", ";" or blanks arrive as they are; a control character decodes
// to a malformed address instead of reaching the control connection.
std::string encodedPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
            || byte == '~';
        if (unreserved || byte == '/') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

// The one place where the client's addresses are made: "ftp://" host, the port (always, or
// only when it is not 0) and the encoded remote path.
std::string ftpUrl(const ns::FtpParam& param, bool alwaysPort, const std::string& remotePath)
{
    std::string url = "ftp://" + param.hostIp;
    if (alwaysPort || param.port != 0)
        url += ":" + std::to_string(param.port);
    return url + encodedPath(remotePath);
}

// Every outcome reaches the caller exactly once; an exception thrown by the caller's callback
// stays in the log and does not unwind through the transfer code.
void answer(const FtpCallback& callback, unsigned short code, const std::string& text)
{
    if (!callback) {
        TLOG_ERROR("FtpClient callback is empty, code = {}", code);
        return;
    }
    try {
        callback(code, text.c_str());
    } catch (const std::exception& e) {
        TLOG_ERROR("FtpClient callback threw: {}", LogText::thrown(e.what()));
    } catch (...) {
        TLOG_ERROR("FtpClient callback threw an unknown exception");
    }
}

// The text of a failure: its description, or for a libcurl code that has none in the code list
// (a local write that failed, as on a full disk) libcurl's own words, so that no failure is
// answered with an empty text.
std::string failureText(TarsicError code)
{
    const std::string text = descriptionWithError(code);
    const int curlCode = static_cast<int>(code) - static_cast<int>(kCurlCodeBase);
    if (!text.empty() || curlCode <= 0 || curlCode >= CURL_LAST)
        return text;
    return curl_easy_strerror(static_cast<CURLcode>(curlCode));
}

// A file that is closed however the function ends.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Only ftp:// may run on an FTP handle, whatever text the caller's address holds, and it goes
// straight to the terminal: a proxy of the host's environment (ALL_PROXY, ftp_proxy) would
// receive the terminal's log-in and files.
void restrictToFtp(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
}

// Every socket of a transfer (the control connection, a passive data connection, the listening
// socket of active mode) is made here, before the command that starts the transfer goes out: a
// stop (the client's flag, the data) refuses it, so that no file is begun on the server once a
// stop has been answered.
curl_socket_t openSocket(void* stop, curlsocktype, curl_sockaddr* address)
{
    if (static_cast<const std::atomic<bool>*>(stop)->load())
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

long long commandWaitMs()
{
    return Settings::boundMs(FtpClient::connectTimeoutKey, FtpClient::connectTimeoutDefaultMs);
}

// How long libcurl waits for any reply on the handle, in the whole seconds it counts.
void waitForRepliesUpTo(CURL* curl, long long ms)
{
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((ms + 999) / 1000));
}

// The bounds of libcurl on every transfer of a handle: a connection (the control connection,
// a passive data connection) that does not open, and an active data connection that the server
// never opens, end the transfer with libcurl's time-out code instead of holding it for
// libcurl's minutes. replyWaitMs bounds the wait for each reply of the server: the command
// bound on the probe and listings, the stall bound during a get or put, where the terminal may
// confirm a large file long after its last byte (libcurl keeps the last transfer's bound for the
// log-out; see endHandle). A stall after the start is the
// progress step's (stallTimeout).
void applyBounds(CURL* curl, long long replyWaitMs)
{
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(commandWaitMs()));
    waitForRepliesUpTo(curl, replyWaitMs);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS,
        static_cast<long>(
            Settings::boundMs(FtpClient::acceptTimeoutKey, FtpClient::acceptTimeoutDefaultMs)));
}

std::chrono::milliseconds stallTimeout()
{
    return std::chrono::milliseconds(
        Settings::boundMs(FtpClient::stallTimeoutKey, FtpClient::stallTimeoutDefaultMs));
}

} // namespace

std::chrono::milliseconds FtpClient::connectBound()
{
    return std::chrono::milliseconds(commandWaitMs());
}

std::chrono::milliseconds FtpClient::stallBound()
{
    return stallTimeout();
}

FtpClient::FtpClient()
{
    curlGlobalInitOnce();
}

FtpClient::~FtpClient()
{
    terminatePut();
    closeFtp();
}

std::string FtpClient::getFtpPassword(const std::string& sn)
{
    return m_common.getFtpPassword(sn);
}

void FtpClient::StallWatch::start()
{
    stalled = false;
    limit = stallTimeout();
    lastMoved = -1;
    lastMoveAt = std::chrono::steady_clock::now();
}

bool FtpClient::StallWatch::moving(std::int64_t moved)
{
    const auto now = std::chrono::steady_clock::now();
    if (moved != lastMoved) {
        lastMoved = moved;
        lastMoveAt = now;
    } else if (now - lastMoveAt >= limit) {
        stalled = true;
    }
    return !stalled;
}

// Under m_progressMutex: the stall check starts again from now.
void FtpClient::watchForStall()
{
    m_stall.start();
}

void FtpClient::resetProgress(bool upload)
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    watchForStall();
    if (upload) {
        m_uploaded = 0;
        m_uploadTotal = 0;
    } else {
        m_downloaded = 0;
        m_downloadTotal = 0;
    }
}

int FtpClient::connect(const ns::FtpParam& param)
{
    // The log-in belongs to one terminal: its address, port, user and the password that its
    // serial number gives. Another terminal needs a log-in of its own.
    const std::string terminal = param.hostIp + '\n' + std::to_string(param.port) + '\n'
        + param.username + '\n' + param.sn;
    std::lock_guard<std::mutex> connectLock(m_connectMutex);
    // A log-in starts a new run of transfers: a stop of the last run ends here, one for good
    // does not (read after the reset, so that one landing meanwhile is kept either way).
    m_stop = false;
    if (m_stoppedForGood) {
        m_stop = true;
        return CURLE_ABORTED_BY_CALLBACK;
    }
    if (m_connected && m_terminal == terminal) {
        TLOG_INFO("FtpClient::connect already connected to {}:{}", param.hostIp, param.port);
        return 0;
    }
    std::lock_guard<std::mutex> transferLock(m_transferMutex);
    m_connected = false;
    m_terminal.clear();
    if (m_curl) // the log-in of another terminal, or a failed earlier connect
        endHandle();
    CURL* curl = curl_easy_init();
    m_curl = curl;
    if (!curl)
        return -1;
    const std::string login = param.username + ":" + getFtpPassword(param.sn);
    const std::string url = ftpUrl(param, false, {});
    restrictToFtp(curl);
    curl_easy_setopt(curl, CURLOPT_USERPWD, login.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &m_stop);
    applyBounds(curl, commandWaitMs());
    // The probe lists the log-in folder; the listing itself is not wanted, nor are its bytes
    // a transfer's progress.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FtpClient::discardFunc);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpClient::probeProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    resetProgress(false);
    resetProgress(true);
    const CURLcode res = static_cast<CURLcode>(outcome(curl_easy_perform(curl)));
    m_lastTransferFailed = res != CURLE_OK;
    if (res != CURLE_OK) {
        TLOG_ERROR("FtpClient::connect failed, url = {}, code = {}", url, static_cast<int>(res));
        return static_cast<int>(res);
    }
    m_terminal = terminal;
    m_connected = true;
    return 0;
}

// Under m_transferMutex. libcurl's log-out waits for its reply as long as the replies of the
// handle's last transfer could; after a failed one the terminal may have gone silent, so the
// control connection ends without that wait.
void FtpClient::endHandle()
{
    CURL* curl = static_cast<CURL*>(m_curl);
    curl_socket_t control = CURL_SOCKET_BAD;
    if (m_lastTransferFailed && curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &control) == CURLE_OK
        && control != CURL_SOCKET_BAD)
        ::shutdown(control, SHUT_RDWR);
    curl_easy_cleanup(curl);
    m_lastTransferFailed = false;
}

void FtpClient::closeFtp()
{
    std::lock_guard<std::mutex> connectLock(m_connectMutex);
    std::lock_guard<std::mutex> transferLock(m_transferMutex);
    if (m_curl) {
        endHandle();
        m_curl = nullptr;
    }
    m_connected = false;
    m_terminal.clear();
}

void FtpClient::get(const ns::FtpParam& param, FtpCallback callback)
{
    const std::string url = ftpUrl(param, true, param.remotePath);
    const TarsicError code = FtpDownload(url, param.localPath);
    // The table has no text for a local write failure (a full disk): the answer names the file.
    if (code == ERR_CURL_WRITE_ERROR) {
        answer(callback, code, "local file write failed: " + param.localPath);
        return;
    }
    answer(callback, code, failureText(code));
}

void FtpClient::put(const ns::FtpParam& param, FtpCallback callback)
{
    const std::string url = ftpUrl(param, true, param.remotePath);
    const TarsicError code = FtpUpload(url, param.localPath);
    if (code != ERR_SUCCESS) {
        answer(callback, code, failureText(code));
        return;
    }
    std::string text;
    try {
        nlohmann::json j;
        ns::to_json(j, param);
        // Texts that are not valid UTF-8 must not turn a finished upload into an exception.
        text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& e) {
        TLOG_ERROR("FtpClient::put cannot write the parameters: {}", LogText::thrown(e.what()));
    }
    answer(callback, ERR_SUCCESS, text);
}

TarsicError FtpClient::FtpDownload(const std::string& remoteUrl, const std::string& localPath)
{
    std::lock_guard<std::mutex> transferLock(m_transferMutex);
    resetProgress(false);
    if (m_stop) {
        TLOG_INFO("FtpClient::FtpDownload stopped before it began, url = {}", remoteUrl);
        return ERR_CURL_ABORTED_BY_CALLBACK;
    }
    // The data goes to a side file of this download alone, which replaces the target only when
    // the whole file arrived: a failed download never leaves a partial file under the target's
    // name, and two downloads to one name never write into one file.
    SideFile side(localPath);
    if (!side.create() || !side.stream()) {
        TLOG_ERROR("FtpClient::FtpDownload cannot open local file, path = {}", localPath);
        return ERR_FTP_LOCAL_FILE_NOT_EXIST;
    }
    CURL* curl = static_cast<CURL*>(m_curl);
    if (!curl)
        return curlResultCode(CURLE_BAD_FUNCTION_ARGUMENT);
    restrictToFtp(curl);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, remoteUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, receiveBufferSize);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FtpClient::writeFunc);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, side.stream());
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpClient::progressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    applyBounds(curl, stallTimeout().count());
    CURLcode res = static_cast<CURLcode>(outcome(curl_easy_perform(curl)));
    m_lastTransferFailed = res != CURLE_OK;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    if (!side.close() && res == CURLE_OK)
        res = CURLE_WRITE_ERROR;
    if (res != CURLE_OK) {
        TLOG_ERROR(
            "FtpClient::FtpDownload failed, url = {}, code = {}", remoteUrl, static_cast<int>(res));
        return curlResultCode(res);
    }
    if (!side.commit()) {
        TLOG_ERROR("FtpClient::FtpDownload cannot replace local file, path = {}", localPath);
        return ERR_FTP_LOCAL_FILE_NOT_EXIST;
    }
    return ERR_SUCCESS;
}

TarsicError FtpClient::FtpUpload(const std::string& remoteUrl, const std::string& localPath)
{
    std::lock_guard<std::mutex> transferLock(m_transferMutex);
    m_putBeganWriting = false;
    resetProgress(true);
    if (m_stop) {
        TLOG_INFO("FtpClient::FtpUpload stopped before it began, url = {}", remoteUrl);
        return ERR_CURL_ABORTED_BY_CALLBACK;
    }
    FilePtr file(std::fopen(localPath.c_str(), "rb"));
    if (!file) {
        TLOG_ERROR("FtpClient::FtpUpload cannot open local file, path = {}", localPath);
        return ERR_FTP_LOCAL_FILE_NOT_EXIST;
    }
    CURL* curl = static_cast<CURL*>(m_curl);
    if (!curl)
        return ERR_CURL_GOT_NOTHING;
    auto attempt = [&](bool active) {
        restrictToFtp(curl);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_URL, remoteUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &FtpClient::uploadReplyFunc);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &FtpClient::discardFunc);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &FtpClient::readfunc);
        curl_easy_setopt(curl, CURLOPT_READDATA, file.get());
        curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, 1L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpClient::progressCallback);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_APPEND, 0L);
        curl_easy_setopt(curl, CURLOPT_FTPPORT, active ? "-" : nullptr);
        applyBounds(curl, stallTimeout().count());
        {
            std::lock_guard<std::mutex> lock(m_progressMutex);
            watchForStall();
        }
        const CURLcode result = static_cast<CURLcode>(outcome(curl_easy_perform(curl)));
        curl_off_t sent = 0;
        curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &sent);
        if (sent > 0)
            m_putBeganWriting = true;
        return result;
    };
    CURLcode res = attempt(false);
    // Active mode helps only where the passive data connection could not be made: not after a
    // stop, and not when the passive connection carried bytes and then stalled or broke.
    curl_off_t sent = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &sent);
    if (res != CURLE_OK && !m_stop && sent == 0) {
        TLOG_WARN("FtpClient::FtpUpload passive attempt failed, url = {}, code = {}", remoteUrl,
            static_cast<int>(res));
        std::rewind(file.get());
        res = attempt(true);
    }
    // The handle must not keep pointers to the file once it is closed.
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    file.reset();
    m_lastTransferFailed = res != CURLE_OK;
    if (res != CURLE_OK) {
        TLOG_ERROR(
            "FtpClient::FtpUpload failed, url = {}, code = {}", remoteUrl, static_cast<int>(res));
        return curlResultCode(res);
    }
    return ERR_SUCCESS;
}

// A stop makes libcurl fail however far the transfer got (a socket refused, a progress step
// aborted): it is reported as the stop. A stall that the progress step ended is reported as
// libcurl reports its own time-outs.
int FtpClient::outcome(int result)
{
    if (result == CURLE_OK)
        return result;
    if (m_stop)
        return CURLE_ABORTED_BY_CALLBACK;
    std::lock_guard<std::mutex> lock(m_progressMutex);
    return m_stall.stalled ? CURLE_OPERATION_TIMEDOUT : result;
}

void FtpClient::stopForGood()
{
    m_stoppedForGood = true;
    terminatePut();
}

void FtpClient::terminatePut()
{
    m_stop = true;
    TLOG_INFO("************FtpClient::terminatePut stop ftp transport file");
}

ns::Progress FtpClient::getUploadProgress()
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    return ns::Progress {m_uploaded, m_uploadTotal};
}

ns::Progress FtpClient::getDownloadProgress()
{
    std::lock_guard<std::mutex> lock(m_progressMutex);
    return ns::Progress {m_downloaded, m_downloadTotal};
}

namespace {

std::size_t writeReplyLine(char* data, std::size_t size, std::size_t count, void* target)
{
    const std::size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    TLOG_DEBUG("======fileListResult======= {}", LogText::maskedNetwork(line));
    return std::fwrite(data, 1, bytes, static_cast<FILE*>(target));
}

int listingProgress(void* watch, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    return static_cast<FtpClient::StallWatch*>(watch)->moving(downloaded) ? 0 : 1;
}

} // namespace

namespace {

// The listing stays in memory: it needs nothing of the local disk, and listings into one folder
// share nothing. One larger than the bound ends as a local write failure.
std::size_t appendListing(char* data, std::size_t size, std::size_t count, void* target)
{
    std::string& text = *static_cast<std::string*>(target);
    const std::size_t bytes = size * count;
    if (bytes > FtpClient::listingLimitBytes - text.size())
        return 0;
    try {
        text.append(data, bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return bytes;
}

// A stream in memory for the server's reply lines, which writeReplyLine logs and keeps.
class MemoryStream {
public:
    MemoryStream()
        : m_stream(::open_memstream(&m_buffer, &m_size))
    {
    }
    ~MemoryStream()
    {
        if (m_stream)
            std::fclose(m_stream);
        std::free(m_buffer);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    FILE* get() const { return m_stream; }

private:
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    FILE* m_stream = nullptr;
};

} // namespace

ns::FileInfos FtpClient::getFileLists(const ns::FtpParam& param)
{
    ns::FileInfos files;
    listFiles(param, files);
    return files;
}

TarsicError FtpClient::listFiles(const ns::FtpParam& param, ns::FileInfos& files)
{
    files.fileInfos.clear();
    std::string listing;
    MemoryStream replies;
    if (!replies.get()) {
        TLOG_ERROR("FtpClient::getFileLists cannot keep the reply lines");
        return ERR_CURL_OUT_OF_MEMORY;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        TLOG_ERROR("FtpClient::getFileLists curl init error");
        return ERR_CURL_FAILED_INIT;
    }
    const std::string url = ftpUrl(param, false, "/" + param.remotePath + "/");
    const std::string login = "admin:" + getFtpPassword(param.sn);
    restrictToFtp(curl);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERPWD, login.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendListing);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &writeReplyLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, replies.get());
    applyBounds(curl, commandWaitMs());
    // The listing has a stall check of its own: it may run beside a transfer of this client.
    StallWatch watch;
    watch.start();
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &listingProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode res = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (res != CURLE_OK) {
        TLOG_ERROR("FtpClient::getFileLists failed, url = {}, code = {}, {}", url,
            static_cast<int>(res), curl_easy_strerror(res));
        return curlResultCode(res);
    }
    try {
        files = m_common.readFTPListing(listing);
    } catch (const std::bad_alloc&) {
        files.fileInfos.clear();
        TLOG_ERROR("FtpClient::getFileLists cannot hold the listing of {}", url);
        return ERR_CURL_OUT_OF_MEMORY;
    }
    return ERR_SUCCESS;
}

std::size_t FtpClient::writeFunc(char* data, std::size_t size, std::size_t count, void* file)
{
    return std::fwrite(data, 1, size * count, static_cast<FILE*>(file));
}

std::size_t FtpClient::readfunc(char* data, std::size_t size, std::size_t count, void* file)
{
    FILE* f = static_cast<FILE*>(file);
    const std::size_t n = std::fread(data, 1, size * count, f);
    if (n == 0 && std::ferror(f))
        return CURL_READFUNC_ABORT;
    return n;
}

std::size_t FtpClient::discardFunc(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// The server's reply lines during an upload: a preliminary 150 or 125 can only answer the STOR,
// which the server takes as the start of writing the file.
std::size_t FtpClient::uploadReplyFunc(
    char* data, std::size_t size, std::size_t count, void* client)
{
    const std::size_t bytes = size * count;
    if (bytes >= 4 && (data[3] == ' ' || data[3] == '-')
        && (std::strncmp(data, "150", 3) == 0 || std::strncmp(data, "125", 3) == 0))
        static_cast<FtpClient*>(client)->m_putBeganWriting = true;
    return bytes;
}

bool FtpClient::lastPutBeganWriting()
{
    return m_putBeganWriting;
}

// Called by libcurl on the transferring thread, many times a second while bytes move and about
// once a second while none do (also while the client waits for the server's last reply). It
// stores the four counters, without pausing, so that reporting never limits the transfer
// rate, and ends a transfer that moved no byte for the stall time-out.
int FtpClient::probeProgressCallback(
    void* client, std::int64_t, std::int64_t downloaded, std::int64_t, std::int64_t uploaded)
{
    FtpClient* self = static_cast<FtpClient*>(client);
    std::lock_guard<std::mutex> lock(self->m_progressMutex);
    return self->m_stop || !self->m_stall.moving(downloaded + uploaded) ? 1 : 0;
}

int FtpClient::progressCallback(void* client, std::int64_t downloadTotal, std::int64_t downloaded,
    std::int64_t uploadTotal, std::int64_t uploaded)
{
    FtpClient* self = static_cast<FtpClient*>(client);
    std::lock_guard<std::mutex> lock(self->m_progressMutex);
    if (self->m_stop)
        return 1;
    if (!self->m_stall.moving(downloaded + uploaded))
        return 1;
    self->m_downloadTotal = downloadTotal;
    self->m_downloaded = downloaded;
    self->m_uploadTotal = uploadTotal;
    self->m_uploaded = uploaded;
    return 0;
}
