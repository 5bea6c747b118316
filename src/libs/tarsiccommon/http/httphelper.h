#pragma once

#include "http/httpttools.h"
#include "http/ihttphelper.h"
#include "tarsiccommon_global.h"

#include <QObject>

// The cloud REST client over httptTools. Besides the interface it offers the three start-up
// fetches of the server lists, which store a fetched list only when it is the expected JSON and
// otherwise keep the stored list (or store the built-in one when none valid is stored).
class TARSICCOMMON_EXPORT HttpHelper : public QObject, public IHttpHelper {
public:
    HttpHelper();
    ~HttpHelper() override;

    void httpGetPlayerList(
        const std::string& base, const std::string& body, ResultCallback callback) override;
    void httpIsCommonCloud(
        const std::string& base, const std::string& body, ResultCallback callback) override;
    void httpGetPlayerIdentifier(const std::string& base, const std::string& token,
        const std::string& body, ResultCallback callback) override;
    void httpIsExistPlayerName(const std::string& base, const std::string& token,
        const std::string& body, ResultCallback callback) override;
    void httpBindPlayer(const std::string& base, const std::string& token, const std::string& body,
        ResultCallback callback) override;
    void httpGetToken(
        const std::string& base, const std::string& body, ResultCallback callback) override;
    void httpFeedBackGetToken(const std::string& url, const ns::GetTokenHeader& header,
        const std::string& body, ResultCallback callback) override;
    void httpGetOssUploadAuthInfo(const std::string& url, const ns::GetOssUploadAuthInfo& auth,
        const std::string& body, ResultCallback callback) override;
    void httpFeedBackInfoUpload(const std::string& url, const ns::FeedBackInfo& feedback,
        const ns::GetOssUploadAuthInfo& auth, const std::string& body,
        ResultCallback callback) override;
    void httpUploadFile(const std::string& url, const ns::FeedBackInfo& feedback,
        const ns::GetOssUploadAuthInfoResponse& auth, const std::string& keyPrefix,
        ResultCallback callback) override;
    void httpDownloadFile(
        const std::string& url, const std::string& localPath, ResultCallback callback) override;
    void stopUploadFile(bool flag) override;
    void httpGet(const std::string& url, ResultCallback callback) override;
    void terminateHttp() override;
    ns::Progress getDownloadProgress() override;
    ns::Progress getUploadProgress() override;
    void httpLogsFileUpload(const std::string& url, const std::list<std::string>& headers,
        const std::string& unused, const ns::UploadInfoOSS& info, ResultCallback callback) override;
    void httpGetOssLinkUrl(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback) override;
    bool checkNetWork() override;
    void httpLoginCumora(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback) override;
    void httpGetVerifyCode(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback) override;
    void httpRegisterCumora(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback) override;
    std::shared_ptr<IHttpHelper> newRun() override;

    // POST to the completed base address itself.
    void httpUpLoadUserInfo(
        const std::string& base, const std::string& body, ResultCallback callback);

    // Start-up fetches of complete addresses into the store fields TIMING_SERVERS_CUMORA,
    // NODE_SERVERS_CUMORA and NODE_LIST_CUMORA; no callback.
    void httpTimeServerRequest(const std::string& url);
    void httpNodeServerRequest(const std::string& url);
    void httpCumoraNodeServerRequest(const std::string& url);

private:
    // A helper of one run of the parent's tools.
    explicit HttpHelper(const httptTools& parent);

    std::string vaildUrl(const std::string& text);
    void cloudPost(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback);
    void feedbackPost(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback);

    httptTools m_tools;
};
