#include "feedbackservice/feedbackservice.h"

#include "http/httpttools.h"
#include "quiltime/quiltime.h"
#include "records/programtransfer/programtransferrecords.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <nlohmann/json.hpp>

FeedbackService::FeedbackService(const char* appIdKey, const char* appIdDefault,
    const char* secretKey, const char* secretDefault)
    : m_appId(Settings::text(appIdKey, appIdDefault))
    , m_secret(Settings::text(secretKey, secretDefault))
{
}

std::string FeedbackService::sign(const std::string& time) const
{
    const std::string text = m_appId + time + m_secret;
    return QCryptographicHash::hash(
        QByteArray(text.data(), static_cast<int>(text.size())), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

std::string FeedbackService::tokenBody() const
{
    const std::string time = std::to_string(QuilTime::getCurrentMilliseconds() / 1000);
    nlohmann::json body;
    ns::to_json(body, ns::Sign {sign(time), time});
    return body.dump();
}

std::string FeedbackService::url(const std::string& path)
{
    return httptTools::feedbackServiceUrl(path);
}
