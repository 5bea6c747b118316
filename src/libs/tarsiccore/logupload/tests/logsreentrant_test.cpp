// A C host that calls the SDK again from inside the answers of the log exports: from a busy
// refusal (65389) of a download or an upload it cancels or starts another terminal's run, and
// from an upload's final answer it runs the blocking upload or starts the SDK anew. Each inner
// call answers as it would alone, nothing stays held, and the run already under way ends as if
// nobody had called. Every call that could deadlock runs on a watchdog thread.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "logtestsupport.h"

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

#include <unistd.h>

#include <functional>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::answerSlot;
using testsupport::answerSlotCallback;
using testsupport::CallbackRecorder;

namespace {

// The feedback service and the object storage; each storage post waits storageDelay seconds.
json services(const std::string& base, double storageDelay, int tokenStatus = 0)
{
    return logtest::uploadServices(base, storageDelay, tokenStatus);
}

bool isFinal(const testsupport::RecordedAnswer& a)
{
    return a.code != 0;
}

class LogsReentrant : public ::testing::Test {
protected:
    void SetUp() override
    {
        logtest::sdkRoot();
        ASSERT_TRUE(TarsicCore::getInstance().isInitialised());
        ASSERT_TRUE(m_server.start());
        logtest::setEnv("TARSIC_FEEDBACK_HOST", m_server.baseUrl());
        m_local = m_dir.path() + "/host";
        logtest::makeFolders(m_local);
        m_file = m_dir.file("a.zip");
        testsupport::writeRandomFile(m_file, 64 * 1024, 3);
    }
    void TearDown() override
    {
        testhooks::setTimeoutOverride(0);
        answerSlot<0>() = nullptr;
        answerSlot<1>() = nullptr;
        answerSlot<2>() = nullptr;
    }

    static std::string newSn()
    {
        static std::atomic<int> n {0};
        return "REENT" + std::to_string(::getpid()) + "x" + std::to_string(++n);
    }

    // A terminal of its own FTP server (slowed to rate bytes a second when given).
    std::string startTerminal(int rate = 0)
    {
        const std::string sn = newSn();
        const std::string root = m_dir.path() + "/" + sn;
        logtest::makeFolders(root);
        logtest::writeFixture(root, 2, 16 * 1024);
        m_terminals.push_back(
            std::make_unique<logtest::LogFtpServer>(root, logtest::ftpPassword(sn), rate));
        EXPECT_TRUE(m_terminals.back()->start());
        logtest::storeTerminal(sn, m_terminals.back()->port());
        return sn;
    }

    std::string downloadRequest(const std::string& sn, const std::string& name) const
    {
        return json {{"sn", sn}, {"fileName", name}, {"filePath", m_local}}.dump();
    }
    std::string uploadRequest(const std::string& sn) const
    {
        return json {{"sn", sn}, {"fileName", "a.zip"}, {"filePath", m_file}}.dump();
    }

    testsupport::TempDir m_dir;
    testsupport::HttpTestServer m_server;
    std::vector<std::unique_ptr<logtest::LogFtpServer>> m_terminals;
    std::string m_local;
    std::string m_file;
};

// Inside the refusal of a second run for a busy terminal, the host cancels another terminal's
// run or starts one for another terminal: the refusal, the inner call and the first run all
// answer, and the first run ends as it would alone.
TEST_F(LogsReentrant, InsideABusyRefusalTheHostMayCancelOrStartAnotherTerminalsRun)
{
    struct Case {
        const char* name;
        bool upload;
        bool cancel; // else a run for another terminal
    };
    const std::vector<Case> cases = {
        {"download, cancel", false, true},
        {"download, another terminal", false, false},
        {"upload, cancel", true, true},
        {"upload, another terminal", true, false},
    };
    m_server.setScript(services(m_server.baseUrl(), 1.5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first run is slow enough to be under way throughout.
        const std::string busy = startTerminal(c.upload ? 0 : 48 * 1024);
        const std::string other = startTerminal();
        const unsigned short done = c.upload ? 65387 : 501;
        auto start = [&](const std::string& sn, const std::string& name, ExportCallback cb) {
            if (c.upload)
                zlUploadTerminalLogAsync(uploadRequest(sn).c_str(), cb);
            else
                zlDownloadTerminalAllLog(downloadRequest(sn, name).c_str(), cb);
        };

        CallbackRecorder first;
        CallbackRecorder refusal;
        CallbackRecorder inner;
        answerSlot<0>() = first.callback();
        answerSlot<2>() = inner.callback();
        answerSlot<1>() = [&, record = refusal.callback()](unsigned short code, const char* text) {
            record(code, text);
            if (code != 65389)
                return;
            if (c.cancel)
                zlCancelFunctionAsync(
                    json {{"sn", other},
                        {"type", c.upload ? "upLoadTeminalLog" : "downLoadTerminalLog"}}
                        .dump()
                        .c_str(),
                    &answerSlotCallback<2>);
            else
                start(other, "other", &answerSlotCallback<2>);
        };

        start(busy, "first", &answerSlotCallback<0>);
        if (!c.upload) {
            ASSERT_TRUE(first.waitFor(1, 10s)); // the download has begun
        }
        testsupport::mustEndWithin(20s, std::string("the refusal of ") + c.name,
            [&] { start(busy, "second", &answerSlotCallback<1>); });
        ASSERT_EQ(refusal.count(), 1u);
        EXPECT_EQ(refusal.at(0).code, 65389);
        if (c.cancel) {
            ASSERT_TRUE(inner.waitFor(1, 5s));
            EXPECT_EQ(inner.at(0).code, 0);
            EXPECT_EQ(inner.at(0).text, "Success");
        } else {
            ASSERT_TRUE(inner.waitForAnswer(isFinal, 30s));
            EXPECT_EQ(inner.all().back().code, done);
        }
        ASSERT_TRUE(first.waitForAnswer(isFinal, 30s));
        EXPECT_EQ(first.all().back().code, done);
        EXPECT_TRUE(first.staysAt(first.count(), 300ms));
        answerSlot<0>() = nullptr;
        answerSlot<1>() = nullptr;
        answerSlot<2>() = nullptr;
    }
}

// The blocking upload called from inside the final answer of an asynchronous one reaches its
// own token step and ends with its own answer, not with the time-out.
TEST_F(LogsReentrant, TheBlockingUploadRunsFromInsideAnUploadsFinalAnswer)
{
    testhooks::setTimeoutOverride(5000);
    m_server.setScript(services(m_server.baseUrl(), 0, 1)); // tokens refused: 65382
    const std::string sn = newSn();
    CallbackRecorder outer;
    CallbackRecorder inner;
    std::atomic<bool> returned {false};
    answerSlot<1>() = inner.callback();
    answerSlot<0>() = [&, record = outer.callback()](unsigned short code, const char* text) {
        record(code, text);
        if (code == 0)
            return;
        uploadTerminalLog(uploadRequest(sn).c_str(), &answerSlotCallback<1>);
        returned = true;
    };
    testsupport::mustEndWithin(30s, "the blocking upload inside the final answer", [&] {
        zlUploadTerminalLogAsync(uploadRequest(sn).c_str(), &answerSlotCallback<0>);
        EXPECT_TRUE(testsupport::waitUntil([&] { return returned.load(); }, 1h));
    });
    ASSERT_EQ(outer.count(), 1u);
    EXPECT_EQ(outer.at(0).code, 65382);
    ASSERT_EQ(inner.count(), 1u);
    EXPECT_EQ(inner.at(0).code, 65382) << inner.at(0).text;
    EXPECT_EQ(m_server.requests().size(), 2u);
}

// Starting the SDK anew from inside an upload's final answer replaces the module whose answer
// it is; the call returns and the new SDK works.
TEST_F(LogsReentrant, TheSdkMayBeStartedAnewFromInsideAnUploadsFinalAnswer)
{
    m_server.setScript(services(m_server.baseUrl(), 0, 1));
    std::atomic<int> result {-1};
    CallbackRecorder outer;
    answerSlot<0>() = [&, record = outer.callback()](unsigned short code, const char* text) {
        record(code, text);
        if (code != 0)
            result = zlInit(logtest::sdkRoot().c_str(), "credentials");
    };
    testsupport::mustEndWithin(30s, "zlInit inside the final answer", [&] {
        zlUploadTerminalLogAsync(uploadRequest(newSn()).c_str(), &answerSlotCallback<0>);
        EXPECT_TRUE(testsupport::waitUntil([&] { return result.load() != -1; }, 1h));
    });
    EXPECT_EQ(result.load(), 0);
    ASSERT_EQ(outer.count(), 1u);
    EXPECT_EQ(outer.at(0).code, 65382);
    ASSERT_TRUE(TarsicCore::getInstance().isInitialised());

    // The new module answers.
    CallbackRecorder next;
    answerSlot<0>() = next.callback();
    zlUploadTerminalLogAsync(uploadRequest(newSn()).c_str(), &answerSlotCallback<0>);
    ASSERT_TRUE(next.waitForAnswer(isFinal, 20s));
    EXPECT_EQ(next.all().back().code, 65382);
}

} // namespace
