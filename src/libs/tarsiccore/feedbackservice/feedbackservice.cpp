/*
 * Signs and sends the token and storage authorisation requests and turns the service's replies
 * into records. A caller feeds the first reply to readToken, packs the token with tokenHeaders,
 * passes those headers to requestAuthorisation and gives that reply to readAuthorisation. The id
 * and secret, fixed at construction, are the only state and serve just the token step; what
 * follows is static and works from its arguments. The readers report an unreadable or refused
 * reply by returning false after logging it.
 */
#include "feedbackservice/feedbackservice.h"

#include "http/httpttools.h"
#include "http/ihttphelper.h"
#include "logmask/logtext.h"
#include "quiltime/quiltime.h"
#include "records/cloud/cloudrecords.h"
#include "records/feedbacklog/feedbacklogrecords.h"
#include "records/ossusage/ossusagerecords.h"
#include "records/programtransfer/programtransferrecords.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"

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
    // No separators: id "a", time "17" and secret "b" hash the text "a17b".
    const std::string text = m_appId + time + m_secret;
    return QCryptographicHash::hash(
        QByteArray(text.data(), static_cast<int>(text.size())), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

std::string FeedbackService::tokenBody() const
{
    // Integer division drops the milliseconds, so 1999 gives "1". The clock is read once because
    // the signed time and the sent time must be the same text.
    const std::string time = std::to_string(QuilTime::getCurrentMilliseconds() / 1000);
    nlohmann::json body;
    ns::to_json(body, ns::Sign {sign(time), time});
    return body.dump();
}

std::string FeedbackService::url(const std::string& path)
{
    return httptTools::feedbackServiceUrl(path);
}

void FeedbackService::requestToken(
    IHttpHelper& http, const std::string& sn, ResultCallback callback) const
{
    ns::GetTokenHeader header;
    header.appid = m_appId;
    header.sn = sn;
    http.httpFeedBackGetToken(url("/app/getToken"), header, tokenBody(), std::move(callback));
}

ns::GetOssUploadAuthInfo FeedbackService::tokenHeaders(
    const std::string& appId, const std::string& token, const std::string& sn)
{
    ns::GetOssUploadAuthInfo headers;
    headers.appid = appId;
    headers.token = token;
    headers.sn = sn;
    return headers;
}

void FeedbackService::requestAuthorisation(IHttpHelper& http,
    const ns::GetOssUploadAuthInfo& headers, const std::string& body, ResultCallback callback)
{
    http.httpGetOssUploadAuthInfo(
        url("/app/getOssUploadAuthInfo"), headers, body, std::move(callback));
}

namespace {

// One handler covers both invalid JSON and an exception thrown while the record is filled. After
// false the record may be partly filled.
template <class Record> bool readRecord(const std::string& text, Record& record, const char* who)
{
    try {
        ns::from_json(nlohmann::json::parse(text), record);
        return true;
    } catch (const std::exception& e) {
        TLOG_ERROR("{} reply cannot be read: {}", who, LogText::parseError(e.what()));
        return false;
    }
}

} // namespace

bool FeedbackService::readReply(
    const std::string& text, ns::GetTokenResponse& record, const char* who)
{
    return readRecord(text, record, who);
}

bool FeedbackService::readReply(
    const std::string& text, ns::GetOssUploadAuthInfoResponse& record, const char* who)
{
    return readRecord(text, record, who);
}

bool FeedbackService::readReply(
    const std::string& text, ns::FeedBackResult& record, const char* who)
{
    return readRecord(text, record, who);
}

bool FeedbackService::readToken(const std::string& reply, std::string& token, const char* who)
{
    ns::GetTokenResponse response;
    // The order matters: status and token mean something only once the reply has been read. An
    // unreadable reply is logged twice, here and in readRecord, and token stays untouched.
    if (!readReply(reply, response, who) || response.status != 0 || response.data.token.empty()) {
        TLOG_ERROR("{} token refused, status = {}, errmsg = {}", who, response.status,
            LogText::maskedNetwork(response.errmsg));
        return false;
    }
    token = response.data.token;
    return true;
}

bool FeedbackService::readAuthorisation(const std::string& reply,
    ns::GetOssUploadAuthInfoResponse& auth, bool needHost, const char* who)
{
    // With status 0 and an empty host, the reply passes when needHost is false and is refused when
    // it is true. auth is filled in place, so after a refusal it can hold the refused reply's
    // fields.
    if (!readReply(reply, auth, who) || auth.status != 0 || (needHost && auth.data.host.empty())) {
        TLOG_ERROR("{} authorisation refused, status = {}, errmsg = {}", who, auth.status,
            LogText::maskedNetwork(auth.errmsg));
        return false;
    }
    return true;
}
