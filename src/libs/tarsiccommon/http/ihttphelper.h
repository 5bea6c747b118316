#pragma once

#include "records/cloud/cloudrecords.h"
#include "records/feedback/feedbackrecords.h"
#include "records/ftp/ftprecords.h"
#include "requester/itarsicrequester.h"
#include "tarsiccommon_global.h"

#include <list>
#include <memory>
#include <string>

// The cloud services as the feature modules reach them: the cloud platform's REST calls
// (paths under "/Rest/"), its account calls, the feedback service, object-storage uploads and
// plain downloads. Every call but httpDownloadFile and the control calls returns at once and
// answers once through the callback on a worker thread. An HTTP error status is no failure
// here: the service's body arrives with code 0 and the caller's record reader judges it.
class TARSICCOMMON_EXPORT IHttpHelper {
public:
    IHttpHelper() = default;
    IHttpHelper(const IHttpHelper&) = default;
    IHttpHelper& operator=(const IHttpHelper&) = default;
    virtual ~IHttpHelper();

    // base: a cloud address without path; "https://" is put in front unless it names its scheme
    // ("http://" or "https://", any case). Failures: (ERR_HOST_NOT_FOUND, "request error"); a
    // reply past its bound (setting "httpReplyMaxBytes"): (ERR_CURL_FILESIZE_EXCEEDED, its text).
    virtual void httpGetPlayerList(
        const std::string& base, const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpIsCommonCloud(
        const std::string& base, const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpGetPlayerIdentifier(const std::string& base, const std::string& token,
        const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpIsExistPlayerName(const std::string& base, const std::string& token,
        const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpBindPlayer(const std::string& base, const std::string& token,
        const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpGetToken(
        const std::string& base, const std::string& body, ResultCallback callback)
        = 0;
    // Feedback service (complete addresses). Failures: (ERR_FEEDBACK, "request error"),
    // (ERR_NETWORK_CONNECT_FAILED, its text), (ERR_FEEDBACK_POST_TIMEOUT, ""),
    // (ERR_FEEDBACK_STOP_UPLOAD, "stop upload").
    virtual void httpFeedBackGetToken(const std::string& url, const ns::GetTokenHeader& header,
        const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpGetOssUploadAuthInfo(const std::string& url,
        const ns::GetOssUploadAuthInfo& auth, const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpFeedBackInfoUpload(const std::string& url, const ns::FeedBackInfo& feedback,
        const ns::GetOssUploadAuthInfo& auth, const std::string& body, ResultCallback callback)
        = 0;
    // One object-storage form per attachment: (ERR_MEDIA_UPLOADING, "request error") after each
    // file sent, then (0, the replies) or (code, "request error").
    virtual void httpUploadFile(const std::string& url, const ns::FeedBackInfo& feedback,
        const ns::GetOssUploadAuthInfoResponse& auth, const std::string& keyPrefix,
        ResultCallback callback)
        = 0;
    // Blocks: download with resume, then (code, "").
    virtual void httpDownloadFile(
        const std::string& url, const std::string& localPath, ResultCallback callback)
        = 0;
    // True lets this helper's uploads run; false makes them answer ERR_FEEDBACK_STOP_UPLOAD.
    virtual void stopUploadFile(bool flag) = 0;
    // GET, three attempts: (0, reply) or (libcurl's code, "get failed").
    virtual void httpGet(const std::string& url, ResultCallback callback) = 0;
    // On a helper of a run (newRun): aborts the run's running download or file upload and those
    // it starts later. On another helper: aborts the downloads and file uploads running in the
    // process now.
    virtual void terminateHttp() = 0;
    // The latest download and file upload of the run (of the process on a helper of no run).
    virtual ns::Progress getDownloadProgress() = 0;
    virtual ns::Progress getUploadProgress() = 0;
    // One object-storage form post: (libcurl's code, the reply).
    virtual void httpLogsFileUpload(const std::string& url, const std::list<std::string>& headers,
        const std::string& unused, const ns::UploadInfoOSS& info, ResultCallback callback)
        = 0;
    // POSTs of the caller's headers to complete addresses. Failures: (ERR_HOST_NOT_FOUND, "request
    // error").
    virtual void httpGetOssLinkUrl(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback)
        = 0;
    virtual bool checkNetWork() = 0;
    virtual void httpLoginCumora(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpGetVerifyCode(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback)
        = 0;
    virtual void httpRegisterCumora(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback)
        = 0;
    // A helper for one run (a terminal's log upload, a feedback, a package download): its
    // transfer switch, its stop and its progress belong to that run alone, so overlapping runs
    // never stop each other or read each other's bytes. It runs its requests on this helper's
    // workers; this helper must outlive it.
    virtual std::shared_ptr<IHttpHelper> newRun() = 0;
};
