/*
 * Sends a keyed operation's request and turns the reply into the host's answer.
 * KeyedOperationRunner::run hands the row to runGuarded with send as its step; send lets the row
 * build the serial number and body, then takes one of three ways: write, read by key, or send the
 * body as built. The keyedrow answer functions cover a reply that is unreadable, has no task, or
 * carries data, and each calls its callback exactly once.
 */
#include "operationtable/keyedoperationrunner.h"

#include "operationtable/guardedrun.h"

#include "errortext/errortext.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "requestdatahelper/requestdatahelper.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"
#include "tcp/encswhat.h"

#include <utility>

namespace {

using Call = OperationCall<KeyedOperation>;

// The host's answer through the row's reply mapping; whatever the mapping throws is answered as
// the guard answers, on the thread the reply came on.
ResultCallback mapped(const KeyedOperation& row, ResultCallback callback)
{
    // The reply may come after send has returned, so the closure owns the callback and its own
    // copy of the row's mapping.
    return [callback = std::move(callback), map = row.mapReply](
               unsigned short code, const char* text) {
        RequestGuard::guard([&] { map(code, text, callback); }, callback, text);
    };
}

void send(const Call& call, const std::string& json, ResultCallback callback)
{
    PreparedKeyedRequest prepared;
    call.row.build(json, call.row.key, prepared);
    RequestDataHelper helper(call.requester, call.store);
    if (call.row.write) {
        helper.setTextFor0x99(prepared.sn, std::move(prepared.body), std::move(callback));
    } else if (call.row.key) {
        helper.getFor0x99(prepared.sn, call.row.key, mapped(call.row, std::move(callback)));
    } else {
        // Logged before the record below takes the body by move.
        TLOG_INFO("{} request:{}", call.row.name, LogMask::maskSecrets(prepared.body));
        const TarsicRequestData record(WHAT_KEYED_COMMAND, prepared.sn, std::move(prepared.body));
        call.requester.request(record, mapped(call.row, std::move(callback)));
    }
}

} // namespace

namespace keyedrow {

bool isRefusal(unsigned short code)
{
    return code == ERR_REMOTE_HOST_CLOSED || code == ERR_TCP_UNCONNECTED || code == ERR_NOT_LOGINED;
}

unsigned short low16(long long value)
{
    // Going through unsigned makes negative values wrap predictably: -1 gives 65535, 65536 gives 0
    // and 65541 gives 5.
    return static_cast<unsigned short>(static_cast<unsigned long long>(value) & 0xFFFFu);
}

void answerUnreadable(
    unsigned short code, const char* text, const char* message, const ResultCallback& answer)
{
    // A code other than 0 goes on with its own text, null becoming "", and message is dropped;
    // message is answered only when the code is 0.
    if (code != 0) {
        answer(code, text ? text : "");
        return;
    }
    TLOG_ERROR("keyed reply is not the reply record: {}", LogText::parseError(message));
    answer(ERR_JSON_EXCEPTION, message);
}

void answerNoTask(const char* operation, const ResultCallback& answer)
{
    TLOG_ERROR("{}: reply without tasks", operation);
    answer(ERR_CALLBACK_DATA_ERROR, descriptionWithError(ERR_CALLBACK_DATA_ERROR).c_str());
}

void answerTaskData(long long errorCode, const std::string& data, const ResultCallback& answer)
{
    TLOG_INFO("keyed read resultData:{}", LogText::maskedNetwork(data));
    answer(low16(errorCode), data.c_str());
}

} // namespace keyedrow

void KeyedOperationRunner::run(const KeyedOperation& row, ITarsicRequester& requester,
    IDataManager& store, const std::string& json, ResultCallback&& callback)
{
    runGuarded<KeyedOperation, &send>(row, requester, store, json, std::move(callback));
}
