// A C host that runs the blocking feedback from inside the final answer of an asynchronous one:
// the inner feedback reaches its own token step and ends with its own answer, not with the
// time-out. The call runs on a watchdog thread.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "callbackrecorder.h"
#include "exportframe/exportframe.h"
#include "httptestserver.h"
#include "tarsiccore/tarsiccore.h"
#include "tempdir.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;

namespace {

using HostAnswer = std::function<void(unsigned short, const char*)>;
template <int Slot> HostAnswer& slot()
{
    static HostAnswer answer;
    return answer;
}
template <int Slot> void slotCallback(unsigned short code, const char* data)
{
    if (slot<Slot>())
        slot<Slot>()(code, data ? data : "");
}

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
    ExportFrame::setTimeoutOverride(5000);

    const std::string request = R"({"sn":"FB-RE-1","description":"d","contact":"c"})";
    CallbackRecorder outer;
    CallbackRecorder inner;
    std::atomic<bool> returned {false};
    slot<1>() = inner.callback();
    slot<0>() = [&, record = outer.callback()](unsigned short code, const char* text) {
        record(code, text);
        uploadFeedbackInfo(request.c_str(), &slotCallback<1>);
        returned = true;
    };
    testsupport::mustEndWithin(30s, "the blocking feedback inside the final answer", [&] {
        zlUploadFeedbackInfoAsync(request.c_str(), &slotCallback<0>);
        EXPECT_TRUE(testsupport::waitUntil([&] { return returned.load(); }, 1h));
    });
    ExportFrame::setTimeoutOverride(0);
    ASSERT_EQ(outer.count(), 1u);
    EXPECT_EQ(outer.at(0).code, 65382);
    ASSERT_EQ(inner.count(), 1u);
    EXPECT_EQ(inner.at(0).code, 65382) << inner.at(0).text;
    EXPECT_EQ(server.requests().size(), 2u);
    slot<0>() = nullptr;
    slot<1>() = nullptr;
}

} // namespace
