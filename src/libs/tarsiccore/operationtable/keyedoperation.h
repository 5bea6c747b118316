#pragma once

// One keyed-command (153) operation as a row. The task "type" (the key) names the setting; the
// direction travels in the task's "action" (5 read, 4 write). KeyedOperationRunner turns a row
// into the guarded request through RequestDataHelper.
//
// Rows are written in each module's operation list (<module>/<module>operations.def):
//
//   KEYED_READ(name, key, Kind, Reply, Data)
//     key      the task type (a constant of operationtable/keyedkeys.h)
//     Kind     WholeReply   the first task's code and the whole reply text; with a Reply
//                           record the reply must also read as that record
//              TaskData     the reply read as Reply: the first task's code and its data
//                           written compactly
//              TaskDataOnSuccess
//                           as TaskData, but a first task with a code other than 0 answers that
//                           code with an empty text
//     Reply    the module's reply record (NoReply with WholeReply)
//     Data     the type of its tasks' data (NoData with WholeReply)
//   KEYED_READ_BUILT(name, Request, bodyFunction, Kind, Reply, Data)
//     a read whose body the module writes itself: std::string (const Request&); the reply is
//     mapped from the terminal's answer as Kind says
//   KEYED_WRITE(name, key, Request, Document, Data)
//     Request  the host's request record
//     Document the body written ("source" plus "taskArray", one task of type key, "orderId" -1
//              where the task record has one, "action" 4); its writer decides the written form
//     Data     &Request::member   the task's data (its "data", or "taskArray" for a task that
//                                 holds its data there)
//              a function         TaskData (const Request&): the task's data built from it
//              a function         Document (const Request&): the whole body, built by the module
//   The answer of a write is the first task's code with an empty text.
//
// Before anything is read, a refusal of the requester (not connected, not logged in, connection
// lost) reaches the host with its own code and text.

#include "datamanager/idatamanager.h"
#include "operationtable/terminaloperation.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <nlohmann/json.hpp>

#include <string>
#include <type_traits>
#include <utility>

// What a keyed row makes of one host request: the serial number and, for a write or a
// module-built read, the body.
struct PreparedKeyedRequest {
    std::string sn;
    std::string body;
};

using BuildKeyedRequest
    = void (*)(const std::string& json, const char* key, PreparedKeyedRequest& out);
// Turns the answer of the keyed exchange (code and text) into the host's answer.
using MapKeyedReply = void (*)(unsigned short code, const char* text, const ResultCallback& answer);

struct KeyedOperation {
    const char* name;
    const char* key; // null for a module-built read body
    bool write;
    BuildKeyedRequest build;
    MapKeyedReply mapReply; // reads only
};

namespace keyedrow {

struct NoReply { };
struct NoData { };

enum class Kind { WholeReply, TaskData, TaskDataOnSuccess };
constexpr Kind WholeReply = Kind::WholeReply;
constexpr Kind TaskData = Kind::TaskData;
constexpr Kind TaskDataOnSuccess = Kind::TaskDataOnSuccess;

// The answers that come before any reply: the requester's and the transport's refusals.
TARSIC_EXPORT bool isRefusal(unsigned short code);
// The low 16 bits of a task's error code.
TARSIC_EXPORT unsigned short low16(long long value);
// Answers the host for a text that could not be read as the reply record: a non-zero code
// keeps its code and text, code 0 gives ERR_JSON_EXCEPTION with the library's message.
TARSIC_EXPORT void answerUnreadable(
    unsigned short code, const char* text, const char* message, const ResultCallback& answer);
// Answers ERR_CALLBACK_DATA_ERROR with its text for a reply without tasks.
TARSIC_EXPORT void answerNoTask(const char* operation, const ResultCallback& answer);
// Answers the first task's code with its data (already written compactly).
TARSIC_EXPORT void answerTaskData(
    long long errorCode, const std::string& data, const ResultCallback& answer);

template <class Reply> bool readReply(const char* text, Reply& reply, std::string& message)
{
    try {
        using ns::from_json;
        from_json(nlohmann::json::parse(text ? text : ""), reply);
        return true;
    } catch (const nlohmann::json::exception& e) {
        message = e.what();
        return false;
    }
}

template <Kind K, class Reply, class Data>
void mapReply(unsigned short code, const char* text, const ResultCallback& answer)
{
    if (isRefusal(code)) {
        answer(code, text ? text : "");
        return;
    }
    if constexpr (std::is_same_v<Reply, NoReply>) {
        static_assert(K == Kind::WholeReply, "a task-data row names its reply record");
        answer(code, text ? text : "");
    } else {
        Reply reply;
        std::string message;
        if (!readReply(text, reply, message)) {
            answerUnreadable(code, text, message.c_str(), answer);
            return;
        }
        if constexpr (K == Kind::WholeReply) {
            answer(code, text ? text : "");
        } else {
            static_assert(
                std::is_same_v<std::decay_t<decltype(reply.taskArray.front().data)>, Data>,
                "the row's data type is that of its reply record's tasks");
            if (reply.taskArray.empty()) {
                answerNoTask("keyed read", answer);
                return;
            }
            const auto& first = reply.taskArray.front();
            if (K == Kind::TaskDataOnSuccess && low16(first.errorCode) != 0) {
                answer(low16(first.errorCode), "");
                return;
            }
            answerTaskData(first.errorCode, oprow::compactJson(first.data), answer);
        }
    }
}

template <class Request>
void buildRead(const std::string& json, const char*, PreparedKeyedRequest& out)
{
    Request request;
    oprow::readRequest(json, request);
    out.sn = std::move(oprow::snOf(request));
}

template <class Request, auto Body>
void buildReadBody(const std::string& json, const char*, PreparedKeyedRequest& out)
{
    Request request;
    oprow::readRequest(json, request);
    out.body = Body(request);
    out.sn = std::move(oprow::snOf(request));
}

// The task's data member: "data", or "taskArray" for a task that keeps its data there.
template <class Task, class = void> struct HasData : std::false_type {
};
template <class Task> struct HasData<Task, std::void_t<decltype(&Task::data)>> : std::true_type {
};
template <class Task> auto& taskData(Task& task)
{
    if constexpr (HasData<Task>::value)
        return task.data;
    else
        return task.taskArray;
}

template <class Task, class = void> struct HasOrderId : std::false_type {
};
template <class Task>
struct HasOrderId<Task, std::void_t<decltype(&Task::orderId)>> : std::true_type {
};

template <class Request, class Document, auto Data>
Document writeDocument(const Request& request, const char* key)
{
    using DataType = decltype(Data);
    if constexpr (
        std::is_invocable_r_v<Document, DataType,
            const Request&> && std::is_same_v<std::invoke_result_t<DataType, const Request&>, Document>) {
        (void)key;
        return Data(request);
    } else {
        Document document;
        document.source = TarsicCoreCommon::getSource();
        typename decltype(document.taskArray)::value_type task;
        task.type = key;
        if constexpr (HasOrderId<decltype(task)>::value)
            task.orderId = -1;
        task.action = 4;
        if constexpr (std::is_member_object_pointer_v<DataType>)
            taskData(task) = request.*Data;
        else
            taskData(task) = Data(request);
        document.taskArray.push_back(std::move(task));
        return document;
    }
}

// One reservation for the body: it holds the request's data (a quarter more, for numbers that
// grow, as 5 written 5.0 for a float member) plus "source" and the task's own members.
constexpr std::size_t kBodyRoom = 256;
inline std::size_t bodyCapacity(const std::string& json)
{
    return json.size() + json.size() / 4 + kBodyRoom;
}

// The body of a write row appended to body: the document's fields walked in key order straight
// into the text (no JSON tree in between).
template <class Request, class Document, auto Data>
void writeBody(const Request& request, const char* key, std::string& body)
{
    ns::rec::appendText(body, writeDocument<Request, Document, Data>(request, key));
}

template <class Request, class Document, auto Data>
void buildWrite(const std::string& json, const char* key, PreparedKeyedRequest& out)
{
    Request request;
    oprow::readRequest(json, request);
    out.body.reserve(bodyCapacity(json));
    writeBody<Request, Document, Data>(request, key, out.body);
    out.sn = std::move(oprow::snOf(request));
}

} // namespace keyedrow

namespace keyedrow {

template <Kind K, class Reply, class Data>
constexpr KeyedOperation readRow(const char* name, const char* key)
{
    return {name, key, false, &buildRead<std::string>, &mapReply<K, Reply, Data>};
}

template <class Request, auto Body, Kind K, class Reply, class Data>
constexpr KeyedOperation builtReadRow(const char* name)
{
    return {name, nullptr, false, &buildReadBody<Request, Body>, &mapReply<K, Reply, Data>};
}

template <class Request, class Document, auto Data>
constexpr KeyedOperation writeRow(const char* name, const char* key)
{
    return {name, key, true, &buildWrite<Request, Document, Data>, nullptr};
}

} // namespace keyedrow
