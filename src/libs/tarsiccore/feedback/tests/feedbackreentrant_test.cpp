// A C host that runs the blocking feedback from inside the final answer of an asynchronous one:
// the inner feedback reaches its own token step and ends with its own answer, not with the
// time-out. The call runs on a watchdog thread.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "callbackrecorder.h"
#include "exportframe/exportframe.h"
#include "hostcallbacks.h"
#include "httptestserver.h"
#include "tarsiccore/tarsiccore.h"
#include "tempdir.h"
#include "testhooks.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::answerSlot;
using testsupport::answerSlotCallback;
using testsupport::CallbackRecorder;

namespace {

TEST(FeedbackReentrant, TheBlockingFeedbackRunsFromInsideAFeedbacksFinalAnswer)
{
    testsupport::TempDir dir;
    ::setenv("TARSIC_INTERNET_PROBE_HOST", "localhost", 1);
    ASSERT_EQ(zlInit((dir.path() + "/sdk").c_str(), "credentials"), 0);
    testsupport::HttpTestServer server;
    ASSERT_TRUE(server.start());
    // Every token request is refused: each feedback ends at its token step with 65382.
    server.setScript({{"responses",
        json::array({{{"path", "/app/getToken"},
            {"body",
                json {{"logid", "1"}, {"status", 1}, {"errmsg", "refused"},
                    {"data", {{"token", ""}, {"expire", 0}}}}
                    .dump()}}})}});
    ::setenv("TARSIC_FEEDBACK_HOST", server.baseUrl().c_str(), 1);
    testhooks::setTimeoutOverride(5000);

    const std::string request = R"({"sn":"FB-RE-1","description":"d","contact":"c"})";
    CallbackRecorder outer;
    CallbackRecorder inner;
    std::atomic<bool> returned {false};
    answerSlot<1>() = inner.callback();
    answerSlot<0>() = [&, record = outer.callback()](unsigned short code, const char* text) {
        record(code, text);
        uploadFeedbackInfo(request.c_str(), &answerSlotCallback<1>);
        returned = true;
    };
    testsupport::mustEndWithin(30s, "the blocking feedback inside the final answer", [&] {
        zlUploadFeedbackInfoAsync(request.c_str(), &answerSlotCallback<0>);
        EXPECT_TRUE(testsupport::waitUntil([&] { return returned.load(); }, 1h));
    });
    testhooks::setTimeoutOverride(0);
    ASSERT_EQ(outer.count(), 1u);
    EXPECT_EQ(outer.at(0).code, 65382);
    ASSERT_EQ(inner.count(), 1u);
    EXPECT_EQ(inner.at(0).code, 65382) << inner.at(0).text;
    EXPECT_EQ(server.requests().size(), 2u);
    answerSlot<0>() = nullptr;
    answerSlot<1>() = nullptr;
}

} // namespace
