// A module's lifeline as the answers of the HTTP layer see it: a step reaches the module only
// while it exists, release() waits for a step under way on another thread, and the host's
// answer a step returns is made with the module let go, so release() from inside it (a host
// tearing the module down) ends at once. Calls that could deadlock run on a watchdog thread.
#include "workerthreads/lifeline.h"

#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct Module {
    std::atomic<int> steps {0};
};
using Line = Lifeline<Module>;

TEST(Lifeline, ReleaseWaitsForAStepUnderWayAndLaterAnswersFindTheModuleGone)
{
    Module module;
    auto line = std::make_unique<Line>(module);
    std::atomic<bool> inStep {false};
    std::atomic<bool> leave {false};
    std::atomic<bool> stepEnded {false};
    const ResultCallback slow = line->callback([&](Module& m, unsigned short, const std::string&) {
        inStep = true;
        while (!leave)
            std::this_thread::sleep_for(1ms);
        ++m.steps;
        stepEnded = true;
        return Line::After {};
    });
    std::thread answer([&] { slow(0, "x"); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return inStep.load(); }, 5s));
    std::atomic<bool> released {false};
    std::thread releasing([&] {
        line->release();
        released = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(released.load()) << "release() did not wait for the step";
    leave = true;
    releasing.join();
    answer.join();
    EXPECT_TRUE(stepEnded.load());

    bool reached = false;
    line->callback([&](Module&, unsigned short, const std::string&) {
        reached = true;
        return Line::After {};
    })(0, nullptr);
    EXPECT_FALSE(reached);
    EXPECT_EQ(module.steps.load(), 1);
}

TEST(Lifeline, TheHostsAnswerIsMadeWithTheModuleLetGo)
{
    struct Case {
        const char* name;
        bool nested; // the step's request answered at once, inside the step
    };
    for (const Case c : {Case {"an answer", false}, Case {"an answer inside a step", true}}) {
        SCOPED_TRACE(c.name);
        Module module;
        auto line = std::make_unique<Line>(module);
        std::vector<std::string> heard;
        const ResultCallback final
            = line->callback([&](Module& m, unsigned short, const std::string& text) {
                  ++m.steps;
                  // The host tears the module down from inside its answer.
                  return Line::After([&heard, &line, text] {
                      line->release();
                      heard.push_back(text);
                  });
              });
        const ResultCallback outer
            = line->callback([&](Module&, unsigned short, const std::string&) {
                  if (c.nested)
                      final(0, "nested");
                  return Line::After {};
              });
        testsupport::mustEndWithin(10s, std::string("release() inside ") + c.name,
            [&] { c.nested ? outer(0, "outer") : final(0, "direct"); });
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0], c.nested ? "nested" : "direct");
        EXPECT_EQ(module.steps.load(), 1);
    }
}

} // namespace
