#pragma once

// One terminal operation as a row: its name, the command, sub-type and action it sends, how the
// host's request becomes the payload (request record, payload, checks, side effects) and what
// it does with the reply. OperationRunner turns a row into the guarded request.
//
// Rows are written in each module's operation list (<module>/<module>operations.def):
//
//   TERMINAL_OPERATION(name, command, subType, action, Request, Payload, Check, Effect)
//     Request  the record the host's request is read into; std::string reads only the
//              required "sn" (a request that is not JSON, lacks "sn" or has a non-text "sn"
//              is a JSON error, answered ERR_JSON_EXCEPTION by the guard)
//     Payload  &Request::member   that member written as compact JSON
//              NoPayload          the empty text
//              a function         std::string (const Request&, const std::string& json)
//     Check    NoCheck, or unsigned short (const Request&): a code other than 0 is answered at
//              once on the caller's thread with its text, and nothing is sent or stored
//     Effect   NoEffect, or a struct with any of
//                static void beforeSend(const Request&, const std::string& json, IDataManager&)
//                    runs after the checks, before the request is sent; returning unsigned
//                    short instead, a code other than 0 is answered like a check's and nothing
//                    is sent
//                static std::string keep(const Request&) and
//                static unsigned short onReply(IDataManager&, const std::string& sn,
//                                    const std::string& kept, unsigned short code)
//                    runs on the reply, before the reply is passed on: the code it answers
//                    is passed on (with its own text when it is not the reply's code)
//   TERMINAL_OPERATION_BUILT(name, command, subType, action, buildFunction)
//     a row whose request reading is code of its own (a BuildRequest)
//
// The module's header declares one member `void name(const std::string&, ResultCallback)` per
// row and its source defines it over the row (operationtable/operationmacros.h); each member
// reaches its row directly, without any search.

#include "datamanager/idatamanager.h"
#include "records/engine/jsonhelpers.h"
#include "records/engine/recordengine.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <nlohmann/json.hpp>

#include <string>
#include <type_traits>
#include <utility>

// What a row makes of one host request: the serial number and payload are written straight
// into the request record that is sent.
struct PreparedRequest {
    explicit PreparedRequest(TarsicRequestData& record)
        : sn(record.sn)
        , payload(record.data)
        , tcpMode(record.tcpMode)
    {
    }
    std::string& sn;
    std::string& payload;
    // The channel the request goes on (channel 0 unless a built row picks another).
    EnTerminalTcpMode& tcpMode;
    // Not 0: the request failed its checks; answered with this code, nothing sent.
    unsigned short refusal = 0;
    // What the reply hook needs of the request.
    std::string kept;
};

using BuildRequest = void (*)(const std::string& json, PreparedRequest& out, IDataManager& store);
using ReplyHook = unsigned short (*)(
    IDataManager& store, const std::string& sn, const std::string& kept, unsigned short code);

struct TerminalOperation {
    const char* name;
    unsigned short what;
    unsigned short type;
    unsigned char action;
    BuildRequest build;
    ReplyHook onReply;
    // The channel the command travels on; the modules of the second channel set it for all
    // their rows (TARSIC_DEFINE_CHANNEL_OPERATION).
    EnTerminalTcpMode tcpMode = TCP_MODE_COMMAND;
};

namespace oprow {

// Markers of the row columns.
constexpr std::nullptr_t NoPayload = nullptr;
constexpr std::nullptr_t NoCheck = nullptr;
struct NoEffect { };

template <class E, class = void> struct HasBeforeSend : std::false_type {
};
template <class E> struct HasBeforeSend<E, std::void_t<decltype(&E::beforeSend)>> : std::true_type {
};
template <class E, class = void> struct HasReplyHook : std::false_type {
};
template <class E>
struct HasReplyHook<E, std::void_t<decltype(&E::onReply), decltype(&E::keep)>> : std::true_type {
};

// The serial number of a read request: the text itself, or the record's "sn".
inline std::string& snOf(std::string& sn)
{
    return sn;
}
template <class Request> std::string& snOf(Request& request)
{
    return request.sn;
}

// The host's request read into its record (std::string: the required "sn").
template <class Request> void readRequest(const std::string& json, Request& request)
{
    // The records' readers are found by argument-dependent lookup, the serial-number reader by
    // the declaration.
    using ns::from_json;
    from_json(nlohmann::json::parse(json), request);
}

// A record as compact JSON text (members in ascending byte order, non-ASCII left as UTF-8),
// written straight into the text by the record's field list.
template <class Record> std::string compactJson(const Record& record)
{
    std::string text;
    ns::rec::appendText(text, record);
    return text;
}

template <auto Payload, class Request>
std::string payloadOf(const Request& request, const std::string& json)
{
    if constexpr (std::is_null_pointer_v<decltype(Payload)>)
        return std::string();
    else if constexpr (std::is_member_object_pointer_v<decltype(Payload)>)
        return compactJson(request.*Payload);
    else
        return Payload(request, json);
}

template <class Request, auto Payload, auto Check, class Effect>
void build(const std::string& json, PreparedRequest& out, IDataManager& store)
{
    Request request;
    readRequest(json, request);
    if constexpr (!std::is_null_pointer_v<decltype(Check)>) {
        out.refusal = Check(request);
        if (out.refusal != 0)
            return;
    }
    if constexpr (HasBeforeSend<Effect>::value) {
        using Result = decltype(Effect::beforeSend(request, json, store));
        if constexpr (std::is_void_v<Result>) {
            Effect::beforeSend(request, json, store);
        } else {
            out.refusal = Effect::beforeSend(request, json, store);
            if (out.refusal != 0)
                return;
        }
    }
    if constexpr (HasReplyHook<Effect>::value)
        out.kept = Effect::keep(request);
    out.payload = payloadOf<Payload>(request, json);
    out.sn = std::move(snOf(request)); // last: nothing reads the request afterwards
}

template <class Effect> constexpr ReplyHook replyHookOf()
{
    if constexpr (HasReplyHook<Effect>::value)
        return &Effect::onReply;
    else
        return nullptr;
}

template <class Request, auto Payload, auto Check, class Effect>
constexpr TerminalOperation row(
    const char* name, unsigned short what, unsigned short type, unsigned char action)
{
    return {
        name, what, type, action, &build<Request, Payload, Check, Effect>, replyHookOf<Effect>()};
}

// The same row sent on another channel.
constexpr TerminalOperation onChannel(TerminalOperation row, EnTerminalTcpMode tcpMode)
{
    row.tcpMode = tcpMode;
    return row;
}

constexpr TerminalOperation builtRow(const char* name, unsigned short what, unsigned short type,
    unsigned char action, BuildRequest buildRequest)
{
    return {name, what, type, action, buildRequest, nullptr};
}

} // namespace oprow
