// A run object that outlives the object it was made from refuses its requests ("request
// error") with no lock held, so that a caller sending its next request from inside that answer
// gets that answer too instead of a deadlock.
#include "http/httpttools.h"

#include "callbackrecorder.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

TEST(HttpToolsClosedOwner, ARefusalsCallerMaySendTheNextRequestFromInsideIt)
{
    auto owner = std::make_unique<httptTools>();
    httptTools run = owner->newRun();
    owner.reset();

    testsupport::CallbackRecorder outer;
    testsupport::CallbackRecorder inner;
    testsupport::mustEndWithin(20s, "a request sent from inside the closed owner's refusal", [&] {
        run.AsynHttpPost("http://127.0.0.1:9/first", {}, "{}",
            [&run, record = outer.callback(), next = inner.callback()](
                unsigned short code, const char* text) {
                record(code, text);
                run.AsynHttpGet("http://127.0.0.1:9/second", next);
            });
    });
    ASSERT_EQ(outer.count(), 1u);
    EXPECT_EQ(outer.at(0).code, 1);
    EXPECT_EQ(outer.at(0).text, "request error");
    ASSERT_EQ(inner.count(), 1u);
    EXPECT_EQ(inner.at(0).code, 1);
    EXPECT_EQ(inner.at(0).text, "request error");
}
