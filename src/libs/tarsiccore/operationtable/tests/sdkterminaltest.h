#pragma once

// The fixture of the operation-table tests that go through the started SDK: the SDK started once
// for the program under a temporary root, and per test a terminal simulator on loopback stored as
// the terminal of a fresh serial number, connected through the core's requester and logged in.
// The host's C callbacks (narrow and wide) record into the running test's m_host.

#include "exporttarsiccoreasync.h"

#include "exportframe/exportcallback.h"

#include "datamanager/datamanager.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include "gatechecks.h"

#include "callbackrecorder.h"
#include "tempdir.h"
#include "terminalsimulator.h"

#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace optests {

using AsyncExport = void (*)(const char*, ExportCallback);
using AsyncExportW = void (*)(const char*, ExportCallbackW);

// The SDK's root folder; the SDK is started on the first call.
inline const std::string& sdkRoot()
{
    static testsupport::TempDir dir;
    static const std::string root = [] {
        const std::string r = dir.path() + "/sdk";
        EXPECT_EQ(zlInit(r.c_str(), "credentials"), 0);
        return r;
    }();
    return root;
}

// The recorder of the running test, for the C callbacks, which carry no state.
inline testsupport::CallbackRecorder* g_host = nullptr;

inline void hostCallback(unsigned short code, const char* data)
{
    g_host->callback()(code, data);
}

inline void hostCallbackW(unsigned short code, const wchar_t* data)
{
    g_host->callback()(code, QString::fromWCharArray(data).toUtf8().constData());
}

class SdkTerminalTest : public ::testing::Test {
protected:
    explicit SdkTerminalTest(std::string snBase)
        : m_snBase(std::move(snBase))
    {
    }

    void SetUp() override
    {
        using namespace std::chrono_literals;
        sdkRoot();
        ASSERT_TRUE(TarsicCore::getInstance().isInitialised());
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        g_host = &m_host;
        m_sn = uniqueSn(m_snBase);
        // The terminal as the search would have stored it; the core's transport connects to
        // the stored address and port.
        DataManager::getInstance().setMapValueFromSN(m_sn,
            {{TarsicFieldName::sn, m_sn}, {TarsicFieldName::ip, "127.0.0.1"},
                {TarsicFieldName::tcpPort, std::to_string(m_sim.port())}});
        testsupport::CallbackRecorder connect;
        TarsicCore::getInstance().requester().request(
            TarsicRequestData(WHAT_CONNECT, m_sn, ""), connect.callback());
        ASSERT_TRUE(connect.waitFor(1, 3s));
        ASSERT_EQ(connect.at(0).code, 65297);
        ASSERT_TRUE(m_sim.waitForAccepted(1, 3s));
        TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, LoginedBySelf);
    }

    void TearDown() override
    {
        using namespace std::chrono_literals;
        testsupport::CallbackRecorder closed;
        TarsicCore::getInstance().requester().request(
            TarsicRequestData(WHAT_DISCONNECT, m_sn, ""), closed.callback());
        closed.waitFor(1, 3s);
        g_host = nullptr;
    }

    // Calls each case through call, which must answer it at once (expectAnsweredAtOnce) with
    // code and text (any text for null).
    template <class Cases, class Call>
    void expectEachAnsweredAtOnce(
        const Cases& cases, Call call, unsigned short code, const char* text)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.operation + " " + c.asyncExport);
            const std::size_t before = m_host.count();
            call(c);
            expectAnsweredAtOnce(answersSince(m_host, before), code, text);
        }
    }

    testsupport::TerminalSimulator m_sim {{"127.0.0.1", 0}};
    testsupport::CallbackRecorder m_host;
    std::string m_sn;

private:
    std::string m_snBase;
};

} // namespace optests
