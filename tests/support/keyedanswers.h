#pragma once

// The simulator's side of the keyed settings command 153: answers per task type from a script
// and the task arrays it received. TerminalSimulator owns one (setKeyedAnswer, keyedTaskArrays).
//
// The reply to a command-153 request holds one result task per request task, in order:
//   {"currentTime":"...","taskArray":[{"action":A,"data":D,"errorCode":E,"orderId":O,
//    "status":1,"type":T}, ...]}
// with the action, order id and type of the request task and the errorCode and data of the
// answer set for its type (0 and {} for a type without one). The frame's code is that of the
// first task's answer. An answer with a payload sends that payload instead (for replies that
// are not task arrays).

#include "simframe.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct SimAnswer;

struct KeyedAnswer {
    std::uint16_t code = 0; // the frame's code
    std::int64_t errorCode = 0; // the task's "errorCode"
    std::string data = "{}"; // the task's "data", JSON text
    bool withErrorCode = true; // false: the task has no "errorCode"
    std::string payload; // not empty: the whole reply payload, sent as it is

    static KeyedAnswer task(std::int64_t errorCode, std::string data, std::uint16_t code = 0)
    {
        KeyedAnswer a;
        a.code = code;
        a.errorCode = errorCode;
        a.data = std::move(data);
        return a;
    }
    static KeyedAnswer withoutErrorCode(std::string data)
    {
        KeyedAnswer a = task(0, std::move(data));
        a.withErrorCode = false;
        return a;
    }
    static KeyedAnswer raw(std::string payload, std::uint16_t code = 0)
    {
        KeyedAnswer a;
        a.code = code;
        a.payload = std::move(payload);
        return a;
    }
};

class KeyedAnswers {
public:
    void set(const std::string& type, KeyedAnswer answer);
    void clear();
    bool active() const;
    // Records the request's task array; the reply when answers are set.
    SimAnswer answer(const SimFrame& request);
    void record(const SimFrame& request);
    // The "taskArray" of every command-153 request, written compactly (members in ascending
    // order), or the payload itself when it holds none.
    std::vector<std::string> taskArrays() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, KeyedAnswer> m_answers;
    std::vector<std::string> m_taskArrays;
};

} // namespace testsupport
