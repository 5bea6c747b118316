#pragma once

#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <string>

class IHttpHelper;
namespace ns {
struct FeedBackResult;
struct GetOssUploadAuthInfo;
struct GetOssUploadAuthInfoResponse;
struct GetTokenResponse;
} // namespace ns

// The signed token request of the cloud feedback service, shared by the log upload and the
// feedback: an application id and its secret (settings; the secret is used only inside the
// signature, never sent or logged) and the service's addresses below the setting
// "feedbackHost". Both uploads take the same first steps through it: a token for the terminal,
// then a storage authorisation with that token, and read the service's replies the same way.
class TARSIC_EXPORT FeedbackService {
public:
    FeedbackService(const char* appIdKey, const char* appIdDefault, const char* secretKey,
        const char* secretDefault);

    const std::string& appId() const { return m_appId; }
    // {"sign":MD5(appId + time + secret) in lower-case hex,"time":seconds since the epoch}.
    std::string tokenBody() const;
    // The lower-case hexadecimal MD5 of the UTF-8 bytes of appId + time + secret.
    std::string sign(const std::string& time) const;

    // The address of a path of the service ("/app/getToken").
    static std::string url(const std::string& path);

    // Asks "/app/getToken" for a token for the terminal sn, signed with this application.
    void requestToken(IHttpHelper& http, const std::string& sn, ResultCallback callback) const;
    // The headers of the requests that carry a token: {appid, token, sn}.
    static ns::GetOssUploadAuthInfo tokenHeaders(
        const std::string& appId, const std::string& token, const std::string& sn);
    // Asks "/app/getOssUploadAuthInfo" for a storage authorisation; body names what is stored
    // (empty when the service's default applies).
    static void requestAuthorisation(IHttpHelper& http, const ns::GetOssUploadAuthInfo& headers,
        const std::string& body, ResultCallback callback);

    // A reply of the service read into its record; false (logged under the name who) when the
    // reply is no such record.
    static bool readReply(const std::string& text, ns::GetTokenResponse& record, const char* who);
    static bool readReply(
        const std::string& text, ns::GetOssUploadAuthInfoResponse& record, const char* who);
    static bool readReply(const std::string& text, ns::FeedBackResult& record, const char* who);
    // The token of a token reply; false (logged) when the reply cannot be read, its status is
    // not 0 or it carries no token.
    static bool readToken(const std::string& reply, std::string& token, const char* who);
    // The authorisation reply read into auth; false (logged) when it cannot be read, its status
    // is not 0, or a storage host is needed and it names none.
    static bool readAuthorisation(const std::string& reply, ns::GetOssUploadAuthInfoResponse& auth,
        bool needHost, const char* who);

private:
    std::string m_appId;
    std::string m_secret;
};
