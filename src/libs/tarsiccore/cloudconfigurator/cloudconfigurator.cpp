/*
 * Reads JSON requests from the host and hands them to the cloud HTTP client, whose replies reach
 * the caller's callback. Each call refuses an empty callback first, then reads the request into a
 * record, then splits it into address, optional token and body. Five calls do this inside
 * guardedCloudCall; getCloudPlayerList guards the reading alone. The functions at the top work on
 * the binding request, checking its account and turning it into the text of a binding record.
 */
#include "cloudconfigurator/cloudconfigurator.h"

#include "errortext/errortext.h"
#include "records/cloudaccount/cloudaccountrecords.h"
#include "records/cloudbinding/cloudbindingrecords.h"
#include "records/cloudplayer/cloudplayerrecords.h"
#include "records/playerbinding/playerbindingrecords.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

namespace {

// Gives 0 when both fields are filled. The username is tested first, so a request that lacks both
// is reported as ERR_BINDING_USERNAME_EMPTY.
unsigned short checkAccount(const ns::SetBindPlayer& request)
{
    if (request.playerInfo.username.empty())
        return ERR_BINDING_USERNAME_EMPTY;
    if (request.playerInfo.password.empty())
        return ERR_BINDING_PASSWORD_EMPTY;
    return 0;
}

// The first player's identifier carries the player's name, percent-encoded, after "##".
std::string bindingWithPlayerName(const ns::SetBindPlayer& request, const std::string&)
{
    // A copy, because the request is const and the identifier is changed below.
    ns::SetBindPlayerInfo binding = request.playerInfo;
    std::vector<ns::BindPlayerPlayerList>& players = binding.data.playerList;
    // front() needs at least one element, so an empty list is written out as it is. With
    // identifier "id1" and name "A" the result is "id1##" followed by the encoded "A"; later
    // players keep their identifiers.
    if (!players.empty())
        players.front().identifier += "##" + TarsicCommon().stringUnicode(players.front().name);
    return oprow::compactJson(binding);
}

} // namespace

// Both macros are parameters of the include that follows, so they must be defined before it.
#define TARSIC_OPERATIONS_MODULE CloudConfigurator
#define TARSIC_OPERATIONS "cloudconfigurator/cloudconfiguratoroperations.def"
#include "operationtable/defineoperations.inc"

namespace {

// The caller must name Record, since it appears only in the return type. A failure to read leaves
// as an exception, which the surrounding guard answers.
template <class Record> Record readCloudRequest(const std::string& json)
{
    Record request;
    oprow::readRequest(json, request);
    return request;
}

// Runs one cloud call under the request guard: the reading of the request and the hand-over to
// the cloud client; the client answers later from its own thread.
template <class Body>
void guardedCloudCall(const char* name, const std::string& json, ResultCallback callback, Body body)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, name))
        return;
    // The body is captured by reference, so this lambda must run before guardedCloudCall returns.
    TarsicCoreCommon::request(
        [&body](const std::string& data, ResultCallback answer) { body(data, std::move(answer)); },
        json, std::move(callback));
}

} // namespace

void CloudConfigurator::getCloudPlayerList(const std::string& json, ResultCallback callback)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, "getCloudPlayerList"))
        return;
    // Only the reading is guarded: an unreadable request is answered as the guard answers it,
    // and the call itself runs outside.
    bool readable = false;
    // Declared outside the guard because the call after it still needs the record.
    ns::CloudPlayerListPlayerInfo request;
    RequestGuard::guard(
        [&] {
            request = readCloudRequest<ns::CloudPlayerListPlayerInfo>(json);
            // Set last, so it stays false when the reading throws.
            readable = true;
        },
        callback, json.c_str());
    // The guard has already answered through the callback; going on would answer twice.
    if (!readable)
        return;
    // The callback is moved only here, since the guard above needed it intact.
    m_httpHelper.httpGetPlayerList(
        request.host, oprow::compactJson(request.data), std::move(callback));
}

void CloudConfigurator::newSetBindPlayer(const std::string& json, ResultCallback callback)
{
    IHttpHelper& http = m_httpHelper;
    guardedCloudCall("newSetBindPlayer", json, std::move(callback),
        [&http](const std::string& data, ResultCallback answer) {
            const auto request = readCloudRequest<ns::newPlayerBoundingInfo>(data);
            http.httpBindPlayer(request.baseUrl, request.token, oprow::compactJson(request.data),
                std::move(answer));
        });
}

void CloudConfigurator::getPlayerIdentifer(const std::string& json, ResultCallback callback)
{
    IHttpHelper& http = m_httpHelper;
    guardedCloudCall("getPlayerIdentifer", json, std::move(callback),
        [&http](const std::string& data, ResultCallback answer) {
            const auto request = readCloudRequest<ns::PlayerNumberData>(data);
            // The token goes to the client as its own argument, so only the number is copied into
            // the body: {"number":4,"token":"tok-2"} sends {"number":4}.
            ns::Number body;
            body.number = request.data.number;
            http.httpGetPlayerIdentifier(
                request.baseUrl, request.data.token, oprow::compactJson(body), std::move(answer));
        });
}

void CloudConfigurator::getToken(const std::string& json, ResultCallback callback)
{
    IHttpHelper& http = m_httpHelper;
    guardedCloudCall("getToken", json, std::move(callback),
        [&http](const std::string& data, ResultCallback answer) {
            const auto request = readCloudRequest<ns::TokenHeader>(data);
            http.httpGetToken(request.baseUrl, oprow::compactJson(request.data), std::move(answer));
        });
}

void CloudConfigurator::isCommonCloud(const std::string& json, ResultCallback callback)
{
    IHttpHelper& http = m_httpHelper;
    guardedCloudCall("isCommonCloud", json, std::move(callback),
        [&http](const std::string& data, ResultCallback answer) {
            // The service is asked about the address it is reached at; the address record is
            // the body.
            const auto request = readCloudRequest<ns::BaseUrl>(data);
            http.httpIsCommonCloud(request.baseUrl, oprow::compactJson(request), std::move(answer));
        });
}

void CloudConfigurator::isExistPlayerName(const std::string& json, ResultCallback callback)
{
    IHttpHelper& http = m_httpHelper;
    guardedCloudCall("isExistPlayerName", json, std::move(callback),
        [&http](const std::string& data, ResultCallback answer) {
            const auto request = readCloudRequest<ns::PlayerNameData>(data);
            // As with the player number, a record of its own keeps the token out of the body.
            ns::Name body;
            body.playerName = request.data.playerName;
            http.httpIsExistPlayerName(
                request.baseUrl, request.data.token, oprow::compactJson(body), std::move(answer));
        });
}
