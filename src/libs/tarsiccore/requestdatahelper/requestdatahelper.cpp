/*
 * Sends keyed requests and turns each reply into one answer for the caller. Reads and writes take
 * the same path: the record goes to m_requester with a lambda that owns the callback, and the
 * lambda hands the reply to answerReply, which passes the requester's code on, reports unreadable
 * text or takes the first task's code. Replies a module has already parsed skip the requester and
 * end in answerEmpty or answerData.
 */
#include "requestdatahelper/requestdatahelper.h"

#include "errortext/errortext.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "records/keyedcommand/keyedcommandrecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "utf8text/utf8text.h"

namespace {

// Going through unsigned int defines the result for negative values too: 65541 (0x10005) gives 5,
// -1 gives 65535, and 65536 gives 0.
unsigned short low16(int value)
{
    return static_cast<unsigned short>(static_cast<unsigned int>(value) & 0xFFFFu);
}

// Reads a reply text into the answer of a keyed request; wholeText selects what a reply
// document answers with (the reply itself for reads, "" for writes).
void answerReply(const ResultCallback& callback, unsigned short code, const char* data,
    bool wholeText, const char* emptyLog)
{
    // A null pointer must not reach the std::string constructor, so it counts as an empty text.
    const std::string text = data ? data : "";
    if (code == ERR_REMOTE_HOST_CLOSED || code == ERR_TCP_UNCONNECTED || code == ERR_NOT_LOGINED) {
        // Refused or lost before any reply: the host hears why, not a parse failure.
        callback(code, text.c_str());
        return;
    }
    ns::GetResponseData reply;
    try {
        // Both steps belong in the try: parse throws on text that is not JSON, from_json on JSON
        // without the reply's shape, such as {}.
        ns::from_json(nlohmann::json::parse(text), reply);
    } catch (const nlohmann::json::exception& e) {
        if (code != 0) {
            callback(code, text.c_str());
        } else {
            TLOG_ERROR("keyed reply is no task-array document: {}", LogText::parseError(e.what()));
            // The library's message can quote bytes of the unreadable reply, hence the pass
            // through wellFormed. The temporary string lives until the callback returns.
            callback(ERR_JSON_EXCEPTION, Utf8Text::wellFormed(e.what()).c_str());
        }
        return;
    }
    // Has to come before front(), which is undefined on an empty vector.
    if (reply.taskArray.empty()) {
        if (emptyLog)
            TLOG_ERROR("{}", emptyLog);
        callback(ERR_CALLBACK_DATA_ERROR, descriptionWithError(ERR_CALLBACK_DATA_ERROR).c_str());
        return;
    }
    callback(low16(reply.taskArray.front().errorCode), wholeText ? text.c_str() : "");
}

} // namespace

RequestDataHelper::RequestDataHelper(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

RequestDataHelper::~RequestDataHelper() = default;

void RequestDataHelper::getFor0x99(
    const std::string& sn, const std::string& key, ResultCallback callback)
{
    ns::GetFuncDataFor0x99 document;
    document.source = TarsicCoreCommon::getSource();
    ns::TaskArrayFor0x99 task;
    task.type = key;
    task.orderId = -1;
    task.action = 5;
    document.taskArray.push_back(task);
    std::string body;
    ns::appendJson(body, document);
    const TarsicRequestData record(WHAT_KEYED_COMMAND, sn, std::move(body));
    // The handler owns its copy of the callback only, so a late reply still reaches it after
    // the module and this helper are gone.
    m_requester.request(
        record, [callback = std::move(callback)](unsigned short code, const char* data) {
            // A call without a callback still sends its request and has its reply logged.
            TLOG_INFO("RequestDataHelper::getFor0x99 result:{}",
                LogText::maskedNetwork(data ? data : ""));
            if (callback)
                answerReply(callback, code, data, true, nullptr);
        });
}

void RequestDataHelper::setTextFor0x99(
    const std::string& sn, std::string text, ResultCallback callback)
{
    // Logged before the move below, after which text can no longer be relied on to hold the
    // request.
    TLOG_INFO("requestdatahelper::setFor0x99 strRequestdata:{}", LogMask::maskSecrets(text));
    const TarsicRequestData record(WHAT_KEYED_COMMAND, sn, std::move(text));
    m_requester.request(
        record, [callback = std::move(callback)](unsigned short code, const char* data) {
            TLOG_INFO("setFor0x99Request:errorCode:{},result:{}", code,
                LogText::maskedNetwork(data ? data : ""));
            if (callback)
                answerReply(callback, code, data, false, "requestdatahelper::setFor0x99 error");
        });
}

void RequestDataHelper::answerEmpty(const ResultCallback& callback, const char* logLine)
{
    if (callback)
        callback(ERR_CALLBACK_DATA_ERROR, descriptionWithError(ERR_CALLBACK_DATA_ERROR).c_str());
    TLOG_ERROR("{}", logLine);
}

void RequestDataHelper::answerData(
    const ResultCallback& callback, int errorCode, const std::string& text)
{
    TLOG_INFO("requestdatahelper::getDataValue resultData:{}", LogText::maskedNetwork(text));
    // The pointer is valid only during the call; a callback that keeps the text must copy it.
    if (callback)
        callback(low16(errorCode), text.c_str());
}
