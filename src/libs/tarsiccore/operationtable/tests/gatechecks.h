#pragma once

// Checks the operation-table tests share for requests that never reach the terminal (the log-in
// gate, unreadable requests and failed checks are answered once, at once, on the caller's thread,
// and nothing is sent), and the tests' serial numbers.

#include "callbackrecorder.h"
#include "terminalsimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace optests {

// A serial number no other test of any running program uses.
inline std::string uniqueSn(const std::string& base)
{
    static std::atomic<int> n {0};
    return base + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// The JSON library's message for a text that does not parse.
inline std::string parseErrorOf(const std::string& text)
{
    try {
        const nlohmann::json never = nlohmann::json::parse(text);
        ADD_FAILURE() << text << " parses as " << never.dump();
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
    return "";
}

// The answers a recorder got from index `before` on.
inline std::vector<testsupport::RecordedAnswer> answersSince(
    const testsupport::CallbackRecorder& recorder, std::size_t before)
{
    const std::vector<testsupport::RecordedAnswer> all = recorder.all();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
}

// One call's answers, taken when the call returned: exactly one, with code (and text, unless
// null), given on this thread.
inline void expectAnsweredAtOnce(const std::vector<testsupport::RecordedAnswer>& answers,
    unsigned short code, const char* text = nullptr)
{
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, code);
    if (text) {
        EXPECT_EQ(answers[0].text, text);
    }
    EXPECT_EQ(answers[0].thread, std::this_thread::get_id());
}

inline void expectAnsweredAtOnce(const std::vector<testsupport::RecordedAnswer>& answers,
    unsigned short code, const std::string& text)
{
    expectAnsweredAtOnce(answers, code, text.c_str());
}

// No request (other than heartbeats) reaches the simulator within a tenth of a second.
inline void expectNothingSent(const testsupport::TerminalSimulator& sim)
{
    using namespace std::chrono_literals;
    EXPECT_FALSE(sim.waitForRequests(1, 100ms))
        << sim.requests().size() << " request(s) reached the terminal";
}

} // namespace optests
