#pragma once

#include "requester/itarsicrequester.h"
#include "tarsiccommon_global.h"

#include <functional>
#include <string>

// The one exception guard of the SDK: wherever a request body or a callback runs (the request
// runner, the transport's callback threads, worker threads), an exception becomes one answer
// instead of leaving the thread.
class TARSICCOMMON_EXPORT RequestGuard {
public:
    // Runs body. A JSON library exception, a failed allocation (text "bad allocation") or a
    // standard exception with that text answers ERR_JSON_EXCEPTION with the text; any other
    // standard exception answers ERR_COMMON with its text ("Unknown exception" when it has none);
    // anything else is only logged. logData (the request text) is logged as
    // LogMask::maskRequest shows it, or by its length alone when secretData says the whole text
    // is a secret (a plaintext to encrypt). An exception thrown by answer itself is logged and
    // swallowed; an empty answer is skipped.
    template <typename Body>
    static void guard(
        Body&& body, const ResultCallback& answer, const char* logData, bool secretData = false)
    {
        try {
            body();
        } catch (...) {
            answerCurrentException(answer, logData, secretData);
        }
    }

    static void run(const std::function<void()>& body, const ResultCallback& answer,
        const std::string& logData, bool secretData = false)
    {
        guard(body, answer, logData.c_str(), secretData);
    }

    // Calls callback(code, text) under the guard above, answering the same callback.
    static void call(const ResultCallback& callback, unsigned short code, const char* text)
    {
        if (callback)
            guard([&] { callback(code, text ? text : ""); }, callback, text);
    }

    // Inside a catch block: answers the exception being handled as described above.
    static void answerCurrentException(
        const ResultCallback& answer, const char* logData, bool secretData = false);

    static constexpr const char* badAllocation = "bad allocation";
};
