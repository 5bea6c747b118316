// The host's side of a run: reports reach the host one at a time and in order, none after the
// final one, and no thread of the run waits for the host to return from a report; a report made
// from inside the host's callback comes right after it. Calls that could deadlock run on a
// watchdog thread.
#include "workerthreads/runreports.h"

#include "callbackrecorder.h"
#include "programlog.h"
#include "watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

#include <thread>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;

namespace {

TEST(RunReports, ARunsThreadsNeverWaitForTheHostAndTheOrderStays)
{
    struct Case {
        const char* name;
        bool sameThread; // the host reports again itself; else another thread of the run does
    };
    for (const Case c : {Case {"another thread", false}, Case {"the host itself", true}}) {
        SCOPED_TRACE(c.name);
        CallbackRecorder rec;
        std::unique_ptr<RunReports> reports;
        bool innerMade = false;
        reports = std::make_unique<RunReports>(
            [&, record = rec.callback()](unsigned short code, const char* text) {
                record(code, text);
                if (code != 0 || std::string(text) != "first")
                    return;
                // Inside the first report: the end and a late report are made and return at
                // once, before the host hears them.
                auto more = [&] {
                    innerMade = reports->report(7, "end", true);
                    EXPECT_FALSE(reports->report(0, "late", false));
                };
                if (c.sameThread) {
                    more();
                } else {
                    std::thread other(more);
                    other.join();
                }
                EXPECT_EQ(rec.count(), 1u);
            });
        testsupport::mustEndWithin(10s, std::string("a report made inside a report by ") + c.name,
            [&] { EXPECT_TRUE(reports->report(0, "first", false)); });
        EXPECT_TRUE(innerMade);
        ASSERT_EQ(rec.count(), 2u);
        EXPECT_EQ(rec.at(0).text, "first");
        EXPECT_EQ(rec.at(1).code, 7);
        EXPECT_EQ(rec.at(1).text, "end");
        // The thread that was calling the host made the queued end.
        EXPECT_EQ(rec.at(1).thread, rec.at(0).thread);
        EXPECT_TRUE(reports->ended());
        EXPECT_FALSE(reports->report(0, "after", false));
        EXPECT_EQ(rec.count(), 2u);
    }
}

// A stopped run that has let its slot go: inside the report that is with the host, another
// thread of the run queues a progress report, then the run ends its progress and gives its
// final answer. The queued progress and any later one are dropped; the final one comes.
TEST(RunReports, AfterEndProgressOnlyTheFinalReportIsMadeAlsoOfThoseQueued)
{
    CallbackRecorder rec;
    std::unique_ptr<RunReports> reports;
    reports = std::make_unique<RunReports>(
        [&, record = rec.callback()](unsigned short code, const char* text) {
            record(code, text);
            if (std::string(text) != "first")
                return;
            std::thread other([&] {
                EXPECT_TRUE(reports->report(0, "queued", false));
                reports->endProgress();
                EXPECT_FALSE(reports->report(0, "after the end", false));
                EXPECT_TRUE(reports->report(9, "final", true));
            });
            other.join();
        });
    testsupport::mustEndWithin(10s, "the reports around endProgress",
        [&] { EXPECT_TRUE(reports->report(0, "first", false)); });
    ASSERT_EQ(rec.count(), 2u);
    EXPECT_EQ(rec.at(0).text, "first");
    EXPECT_EQ(rec.at(1).code, 9);
    EXPECT_EQ(rec.at(1).text, "final");
    EXPECT_TRUE(reports->ended());
}

// What a host's callback throws reaches the log on one line and without the secrets it quotes:
// the JSON library's error about an answer cut short names the fragment it last read.
TEST(RunReports, WhatAHostsCallbackThrowsIsLoggedMaskedOnOneLine)
{
    const std::string& log = testsupport::programLog("runreports.log");
    RunReports reports([](unsigned short code, const char* text) {
        if (code == 1)
            (void)nlohmann::json::parse(text);
        throw std::runtime_error(text);
    });
    reports.report(1, R"({"sn":"PLAIN-71","token":"TK-SECRET-72)", false);
    reports.report(
        2, "refused\n[2026-01-01 00:00:00.000000] error forged password=PW-SECRET-74", true);
    const std::string text = testsupport::logTextOf(log);
    EXPECT_NE(
        text.find("RunReports host callback threw: [json.exception.parse_error"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("TK-SECRET-72"), std::string::npos) << text;
    EXPECT_EQ(text.find("PW-SECRET-74"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n[2026-01-01"), std::string::npos) << text;
}

} // namespace
