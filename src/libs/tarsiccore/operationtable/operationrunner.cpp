/*
 * Sends a terminal operation's command and passes the answer back. OperationRunner::run gives send
 * to runGuarded; send lets the row's build function fill the request record, answers a refusal at
 * once, wraps the callback when the row has a reply hook, and then hands the record to the
 * requester.
 */
#include "operationtable/operationrunner.h"

#include "logmask/logtext.h"
#include "operationtable/guardedrun.h"

#include "errortext/errortext.h"
#include "spdlogger/spdlogger.h"

#include <exception>
#include <utility>

namespace {

using Call = OperationCall<TerminalOperation>;

void send(const Call& call, const std::string& json, ResultCallback callback)
{
    TarsicRequestData record(call.row.what, call.row.action, std::string(), std::string());
    record.type = call.row.type;
    record.tcpMode = call.row.tcpMode;
    // Holds references into record, so build fills the record itself. Type and channel are set
    // first, which lets a built row still override the channel.
    PreparedRequest prepared(record);
    call.row.build(json, prepared, call.store);
    if (prepared.refusal != 0) {
        callback(prepared.refusal, descriptionWithError(prepared.refusal).c_str());
        return;
    }
    if (call.row.onReply) {
        // The closure copies or moves in what it needs because record and prepared end with send;
        // the store is held by pointer and must outlive the reply.
        callback = [callback = std::move(callback), hook = call.row.onReply, store = &call.store,
                       sn = record.sn, kept = std::move(prepared.kept),
                       name = call.row.name](unsigned short code, const char* text) {
            // The hook only stores; a failure there must not keep the answer from the host.
            unsigned short answered = code;
            try {
                answered = hook(*store, sn, kept, code);
            } catch (const std::exception& e) {
                TLOG_ERROR("{} reply hook failed: {}", name, LogText::parseError(e.what()));
            } catch (...) {
                TLOG_ERROR("{} reply hook failed", name);
            }
            // The reply's text belongs to the old code, so a hook that turns 0 into 5 gets the
            // description of 5.
            if (answered != code) {
                callback(answered, descriptionWithError(answered).c_str());
                return;
            }
            callback(code, text);
        };
    }
    call.requester.request(record, std::move(callback));
}

} // namespace

void OperationRunner::run(const TerminalOperation& row, ITarsicRequester& requester,
    IDataManager& store, const std::string& json, ResultCallback&& callback)
{
    runGuarded<TerminalOperation, &send>(row, requester, store, json, std::move(callback));
}
