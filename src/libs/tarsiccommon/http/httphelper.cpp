/*
 * Turns each REST call into an address, a header list and a body, hands them to m_tools and
 * rewrites most result codes before the caller's callback sees them. Cloud calls go through
 * cloudPost and feedback calls through feedbackPost; file transfers, plain gets and the
 * server-list fetches use m_tools directly. Those requests normally answer on a worker thread,
 * while httpDownloadFile and checkNetWork block their caller. Helpers made by newRun share the
 * workers of the helper they came from, which must outlive their requests, but have a transfer
 * switch, stop and progress of their own.
 */
#include "http/httphelper.h"

#include "datamanager/datamanager.h"
#include "http/serverlists.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"

namespace {

const std::list<std::string> jsonHeaders {"Content-Type:application/json"};

// With an empty token the second line is just "token:", which libcurl takes as an order to leave
// that header out.
std::list<std::string> withToken(const std::string& token)
{
    return {"Content-Type:application/json", "token:" + token};
}

// The start-up fetch of one server list: a valid fetched list is stored; otherwise a valid
// stored list stays, and only when there is none the built-in list is stored.
ResultCallback storeList(TarsicFieldName field, const char* logName,
    bool (*valid)(const std::string&), std::string (*builtIn)())
{
    // Nothing of the helper is captured. logName is kept as a bare pointer, so it must outlive the
    // worker, as a string literal does.
    return [field, logName, valid, builtIn](unsigned short code, const char* text) {
        // Called after a failed fetch too, since that is when an empty store needs the built-in
        // list. A null text becomes "" because a std::string cannot be built from null.
        if (ServerLists::store(
                DataManager::getInstance(), field, code == 0, text ? text : "", valid, builtIn))
            return;
        if (code != 0)
            TLOG_ERROR("{} request error ,{}", logName, code);
        else
            TLOG_ERROR("{} reply is not a server list, the list is not replaced", logName);
    };
}

} // namespace

HttpHelper::HttpHelper() = default;

// m_tools must come from newRun(): a plain copy of the parent's tools would get workers of its own
// and would not be a separate run.
HttpHelper::HttpHelper(const httptTools& parent)
    : m_tools(parent.newRun())
{
}

std::shared_ptr<IHttpHelper> HttpHelper::newRun()
{
    // The constructor is private, so std::make_shared could not call it. The new run starts with
    // uploads allowed, whatever this helper's switch says.
    return std::shared_ptr<IHttpHelper>(new HttpHelper(m_tools));
}

HttpHelper::~HttpHelper() = default;

std::string HttpHelper::vaildUrl(const std::string& text)
{
    return Settings::withScheme(text);
}

// Code 0 means a reply arrived, whatever its HTTP status, so callers must judge the body.
// Timeouts, connection failures and a post refused by stopUploadFile(false) all reach the callback
// as ERR_HOST_NOT_FOUND.
void HttpHelper::cloudPost(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, ResultCallback callback)
{
    TLOG_INFO("HttpHelper post, url = {}", LogMask::withoutQueries(url));
    m_tools.AsynHttpPost(url, headers, body, [callback](unsigned short code, const char* text) {
        if (!callback)
            return;
        if (code == 0 || code == ERR_CURL_FILESIZE_EXCEEDED)
            callback(code, text); // a reply past its bound says so, the host was found
        else
            callback(ERR_HOST_NOT_FOUND, "request error");
    });
}

// Unlike cloudPost, this keeps the specific codes and their texts, such as
// ERR_FEEDBACK_POST_TIMEOUT or ERR_FEEDBACK_STOP_UPLOAD; only the common failure, 1, becomes
// ERR_FEEDBACK.
void HttpHelper::feedbackPost(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, ResultCallback callback)
{
    TLOG_INFO("HttpHelper feedback post, url = {}", LogMask::withoutQueries(url));
    m_tools.AsynHttpFeedBackPost(
        url, headers, body, [callback](unsigned short code, const char* text) {
            if (!callback)
                return;
            if (code == 1)
                callback(ERR_FEEDBACK, "request error");
            else
                callback(code, text);
        });
}

void HttpHelper::httpGetPlayerList(
    const std::string& base, const std::string& body, ResultCallback callback)
{
    cloudPost(vaildUrl(base) + "/Rest/Players", jsonHeaders, body, std::move(callback));
}

void HttpHelper::httpIsCommonCloud(
    const std::string& base, const std::string& body, ResultCallback callback)
{
    cloudPost(vaildUrl(base) + "/Rest/bindUrl", jsonHeaders, body, std::move(callback));
}

void HttpHelper::httpGetPlayerIdentifier(const std::string& base, const std::string& token,
    const std::string& body, ResultCallback callback)
{
    cloudPost(
        vaildUrl(base) + "/Rest/playerIdentifier", withToken(token), body, std::move(callback));
}

void HttpHelper::httpIsExistPlayerName(const std::string& base, const std::string& token,
    const std::string& body, ResultCallback callback)
{
    cloudPost(vaildUrl(base) + "/Rest/playerExist", withToken(token), body, std::move(callback));
}

void HttpHelper::httpBindPlayer(const std::string& base, const std::string& token,
    const std::string& body, ResultCallback callback)
{
    cloudPost(vaildUrl(base) + "/Rest/playerBinding", withToken(token), body, std::move(callback));
}

void HttpHelper::httpGetToken(
    const std::string& base, const std::string& body, ResultCallback callback)
{
    cloudPost(vaildUrl(base) + "/Rest/Token", jsonHeaders, body, std::move(callback));
}

void HttpHelper::httpUpLoadUserInfo(
    const std::string& base, const std::string& body, ResultCallback callback)
{
    cloudPost(vaildUrl(base), jsonHeaders, body, std::move(callback));
}

// The address and headers go out as given, without vaildUrl; m_tools sends an address that names
// no scheme over https.
void HttpHelper::httpGetOssLinkUrl(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, ResultCallback callback)
{
    cloudPost(url, headers, body, std::move(callback));
}

void HttpHelper::httpLoginCumora(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, ResultCallback callback)
{
    cloudPost(url, headers, body, std::move(callback));
}

void HttpHelper::httpGetVerifyCode(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, ResultCallback callback)
{
    cloudPost(url, headers, body, std::move(callback));
}

void HttpHelper::httpRegisterCumora(const std::string& url, const std::list<std::string>& headers,
    const std::string& body, ResultCallback callback)
{
    cloudPost(url, headers, body, std::move(callback));
}

void HttpHelper::httpFeedBackGetToken(const std::string& url, const ns::GetTokenHeader& header,
    const std::string& body, ResultCallback callback)
{
    feedbackPost(url, {"sn:" + header.sn, "appid:" + header.appid}, body, std::move(callback));
}

void HttpHelper::httpGetOssUploadAuthInfo(const std::string& url,
    const ns::GetOssUploadAuthInfo& auth, const std::string& body, ResultCallback callback)
{
    feedbackPost(url, {"sn:" + auth.sn, "appid:" + auth.appid, "token:" + auth.token}, body,
        std::move(callback));
}

// The feedback record is not read, so whatever the service should receive must already be in body.
void HttpHelper::httpFeedBackInfoUpload(const std::string& url, const ns::FeedBackInfo&,
    const ns::GetOssUploadAuthInfo& auth, const std::string& body, ResultCallback callback)
{
    feedbackPost(url, {"sn:" + auth.sn, "appid:" + auth.appid, "token:" + auth.token}, body,
        std::move(callback));
}

// The callback can run several times: two attachments that both succeed give ERR_MEDIA_UPLOADING
// twice and then 0. A caller must not take the first nonzero code as the end, nor the text beside
// ERR_MEDIA_UPLOADING as a failure. With no attachments the answer is 0 with an empty text.
void HttpHelper::httpUploadFile(const std::string& url, const ns::FeedBackInfo& feedback,
    const ns::GetOssUploadAuthInfoResponse& auth, const std::string& keyPrefix,
    ResultCallback callback)
{
    TLOG_INFO("HttpHelper::httpUploadFile, url = {}, files = {}", LogMask::withoutQueries(url),
        feedback.attacheds.size());
    // "Expect:" without a value stops libcurl from sending "Expect: 100-continue" and waiting for
    // the server's consent before the form.
    const std::list<std::string> headers {
        "Accept:application/json", "Content-Type:multipart/form-data", "charsets:utf-8", "Expect:"};
    m_tools.AsynHttpFilePost(
        url, headers, feedback, auth, keyPrefix, [callback](unsigned short code, const char* text) {
            if (!callback)
                return;
            if (code == 0)
                callback(0, text);
            else
                callback(code, "request error");
        });
}

// The callback goes through unwrapped: m_tools handles an empty one, and the caller sees mostly
// raw libcurl codes. The transfer switch is not consulted here; terminateHttp does end this
// upload.
void HttpHelper::httpLogsFileUpload(const std::string& url, const std::list<std::string>& headers,
    const std::string&, const ns::UploadInfoOSS& info, ResultCallback callback)
{
    TLOG_INFO("HttpHelper::httpLogsFileUpload, url = {}", LogMask::withoutQueries(url));
    m_tools.AsynHttpLogFilePost(url, headers, info, std::move(callback));
}

// A nonzero code is usually libcurl's own, given after up to three attempts; its text is replaced.
void HttpHelper::httpGet(const std::string& url, ResultCallback callback)
{
    m_tools.AsynHttpGet(url, [callback](unsigned short code, const char* text) {
        if (!callback)
            return;
        if (code == 0)
            callback(0, text);
        else
            callback(code, "get failed");
    });
}

// Downloads on the calling thread, for up to an hour per attempt, and then calls back on that same
// thread. The callback gets the result code with an empty text on success and failure alike.
void HttpHelper::httpDownloadFile(
    const std::string& url, const std::string& localPath, ResultCallback callback)
{
    TLOG_INFO("HttpHelper::httpDownloadFile begin, url = {}, path = {}",
        LogMask::withoutQueries(url), localPath);
    const TarsicError code = m_tools.downloadFile(url, localPath);
    TLOG_INFO("HttpHelper::httpDownloadFile end, code = {}", static_cast<int>(code));
    if (!callback) {
        TLOG_ERROR("HttpHelper::httpDownloadFile callback is empty");
        return;
    }
    // The worker's exception guard does not cover this direct call, so a throwing callback is
    // caught here to keep it from unwinding into the caller.
    try {
        callback(code, "");
    } catch (const std::exception& e) {
        TLOG_ERROR("HttpHelper::httpDownloadFile callback threw: {}", LogText::thrown(e.what()));
    } catch (...) {
        TLOG_ERROR("HttpHelper::httpDownloadFile callback threw an unknown exception");
    }
}

// The flag reads opposite to the name: false stops, true allows again. A form already being sent
// continues; terminateHttp aborts it.
void HttpHelper::stopUploadFile(bool flag)
{
    m_tools.stopUploadFile(flag);
}

// On a helper from newRun this ends that run for good; on any other helper it stops the file
// transfers now running in the whole process, and later ones may still start.
void HttpHelper::terminateHttp()
{
    m_tools.terminateRun();
}

// A helper from newRun reports its own run; any other reports the latest download of the whole
// process. Upload progress follows the same rule.
ns::Progress HttpHelper::getDownloadProgress()
{
    return m_tools.runDownloadProgress();
}

ns::Progress HttpHelper::getUploadProgress()
{
    return m_tools.runUploadProgress();
}

// Blocks for up to 30 seconds on a GET to the feedback service. Any completed reply counts as a
// working network, even an HTTP error status.
bool HttpHelper::checkNetWork()
{
    return m_tools.httpCheckNetwork();
}

void HttpHelper::httpTimeServerRequest(const std::string& url)
{
    m_tools.AsynHttpGet(url,
        storeList(TarsicFieldName::TIMING_SERVERS_CUMORA, "httpTimeServerRequest",
            &ServerLists::isNodeList, &ServerLists::builtInTimeServers));
}

void HttpHelper::httpNodeServerRequest(const std::string& url)
{
    m_tools.AsynHttpGet(url,
        storeList(TarsicFieldName::NODE_SERVERS_CUMORA, "httpNodeServerRequest",
            &ServerLists::isNodeList, &ServerLists::builtInNodeServers));
}

// This list is checked by isCumoraNodeList, not by the isNodeList test that the time and node
// lists share.
void HttpHelper::httpCumoraNodeServerRequest(const std::string& url)
{
    m_tools.AsynHttpGet(url,
        storeList(TarsicFieldName::NODE_LIST_CUMORA, "httpNodeServerRequest",
            &ServerLists::isCumoraNodeList, &ServerLists::builtInCumoraNodes));
}
