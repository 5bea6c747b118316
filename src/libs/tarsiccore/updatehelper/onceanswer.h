#pragma once

#include "requester/itarsicrequester.h"

#include <mutex>
#include <utility>

// The answer of a stop that reaches several runs: each run it reached adds a part, the stop
// itself holds one while it reaches them, and the host hears (0, "Success") once, when the last
// part is done. Called from whichever thread gets there last.
class OnceAnswer {
public:
    explicit OnceAnswer(ResultCallback callback)
        : m_callback(std::move(callback))
    {
    }
    void addPart();
    void answer(unsigned short code, const char* text);

private:
    std::mutex m_mutex;
    int m_parts = 1;
    ResultCallback m_callback;
};
