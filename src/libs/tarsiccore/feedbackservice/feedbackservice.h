#pragma once

#include "tarsiccore_global.h"

#include <string>

// The signed token request of the cloud feedback service, shared by the log upload and the
// feedback: an application id and its secret (settings; the secret is used only inside the
// signature, never sent or logged) and the service's addresses below the setting
// "feedbackHost".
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

private:
    std::string m_appId;
    std::string m_secret;
};
