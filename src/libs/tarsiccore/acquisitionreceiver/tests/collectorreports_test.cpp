// A periodic collector through the modules, the gated requester and the transport against two
// simulated terminals: the reports each terminal sends on its own (command 36, action 2,
// sequence 0) reach the callback of the collector that terminal registered, in order and only
// there, until the end of the collection (finishData or deleteCollector) stops them.

#include "acquisitionreceiver/acquisitionreceiver.h"
#include "statuscollector/statuscollector.h"

#include "callbackrecorder.h"
#include "sdktestenvironment.h"
#include "terminalsimulator.h"

#include "datamanager/datamanager.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>

#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::SimReply;
using testsupport::TerminalSimulator;

namespace {

// Set up during static initialisation, so it is in place before the first test runs; nothing here
// reads the reference.
[[maybe_unused]] auto& g_environment
    = testsupport::SdkTestEnvironment::install("collectorreports.log");

// A command-36 frame as a terminal sends it: the reply form with the action in byte 14.
SimFrame pickerFrame(std::int32_t sequence, std::uint8_t action, const std::string& payload)
{
    SimFrame f;
    f.sequence = sequence;
    f.what = WHAT_PICKER_RECEIVER;
    f.arg2 = SimFrame::replyArg2(0, action, 2);
    f.payload = payload;
    return f;
}

// A simulated terminal that confirms every command-36 request with the request's own action.
void confirmPickerRequests(TerminalSimulator& sim)
{
    // One script serves both kinds of request because the answer is built from the request itself:
    // action 2 is confirmed with {"confirmed":2}, action 3 with {"confirmed":3}.
    sim.setScript([](const SimFrame& req) {
        SimAnswer a;
        SimReply r;
        // The request's sequence goes back in the reply, which sets a confirmation apart from a
        // report, sent with sequence 0.
        r.frame = pickerFrame(req.sequence, req.requestAction(),
            R"({"confirmed":)" + std::to_string(req.requestAction()) + "}");
        a.replies.push_back(r);
        return a;
    });
}

// Terminal states are kept per serial outside the fixture, so each test needs fresh ones. The
// process id separates parallel runs and the counter separates calls: COL-4711-1, then COL-4711-2.
std::string uniqueSn(const char* base)
{
    static std::atomic<int> n {0};
    return std::string(base) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// The '@' stands for the serial and is filled in by forSn.
const char* kPeriodic = R"({"sn":"@","info":{"pickers":[{"type":"CPU","pickType":"PERIOD",)"
                        R"("period":5,"receivers":[]}]}})";

// Replaces the first '@' only. The text must contain one, since replace throws std::out_of_range
// when find returns npos.
std::string forSn(std::string text, const std::string& sn)
{
    text.replace(text.find('@'), 1, sn);
    return text;
}

class CollectorReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        m_sn1 = uniqueSn("COL");
        m_sn2 = uniqueSn("COL");
        TcpHelperOptions options;
        // An hour is far longer than the test, so no heartbeat falls between the frames it counts.
        options.heartbeatInterval = 1h;
        options.connectTimeoutMs = 2000;
        std::map<std::string, std::uint16_t> ports {{m_sn1, m_sim1.port()}, {m_sn2, m_sim2.port()}};
        // The map is captured by value because it is local to SetUp, while the transport keeps
        // calling the lookup later. A serial outside the map makes at() throw.
        options.lookup = [ports](const std::string& sn) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            t.tcpPort = ports.at(sn);
            return t;
        };
        // The requester owns the transport, and both modules below refer to this one requester, so
        // a collection added through one can be ended through the other.
        m_requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
        m_receiver
            = std::make_unique<AcquisitionReceiver>(*m_requester, DataManager::getInstance());
        m_status = std::make_unique<StatusCollector>(*m_requester, DataManager::getInstance());
        for (const std::string& sn : {m_sn1, m_sn2}) {
            CallbackRecorder connect;
            m_requester->request(TarsicRequestData(WHAT_CONNECT, sn, ""), connect.callback());
            ASSERT_TRUE(connect.waitFor(1, 3s));
            ASSERT_EQ(connect.at(0).code, 65297);
            // No log-in is exchanged; the state is set by hand so that the requester's gate lets
            // the command channel's requests through.
            TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
        }
        // The simulators must hold the accepted connection before a test can send unsolicited
        // frames over it.
        ASSERT_TRUE(m_sim1.waitForAccepted(1, 3s));
        ASSERT_TRUE(m_sim2.waitForAccepted(1, 3s));
        confirmPickerRequests(m_sim1);
        confirmPickerRequests(m_sim2);
    }

    void TearDown() override
    {
        // The modules go before the requester, because they hold a reference to it.
        m_status.reset();
        m_receiver.reset();
        m_requester.reset();
    }

    // Port 0 lets the system pick a free port; SetUp reads the real one with port().
    TerminalSimulator m_sim1 {{"127.0.0.1", 0}};
    TerminalSimulator m_sim2 {{"127.0.0.1", 0}};
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<AcquisitionReceiver> m_receiver;
    std::unique_ptr<StatusCollector> m_status;
    std::string m_sn1;
    std::string m_sn2;
};

TEST_F(CollectorReports, ReportsReachTheirOwnCollectorInOrderUntilTheEnd)
{
    using End = std::function<void(ResultCallback)>;
    // Both ways of ending a collection must behave alike, so they share one body. They take
    // different JSON: finishData wants a single type, deleteCollector a list of types under
    // "info".
    const std::vector<std::pair<const char*, End>> ends = {
        {"finishData",
            [this](ResultCallback cb) {
                m_status->finishData(R"({"sn":")" + m_sn1 + R"(","type":"CPU"})", std::move(cb));
            }},
        {"deleteCollector",
            [this](ResultCallback cb) {
                m_receiver->deleteCollector(
                    R"({"sn":")" + m_sn1 + R"(","info":{"type":["CPU"]}})", std::move(cb));
            }},
    };
    // The second round uses the same serials again, which also shows that a collection can be
    // restarted after it was ended.
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        // Drops the frames of the previous round, so that the count of exactly one request below
        // holds in both rounds.
        m_sim1.clearReceived();
        CallbackRecorder first;
        CallbackRecorder second;
        m_receiver->addCollector(forSn(kPeriodic, m_sn1), first.callback());
        m_receiver->addCollector(forSn(kPeriodic, m_sn2), second.callback());
        // The confirmation is entry 0 of each recorder. Waiting for it also ensures that the
        // request has been recorded and the collector is in place before reports are sent.
        ASSERT_TRUE(first.waitFor(1, 3s));
        ASSERT_TRUE(second.waitFor(1, 3s));
        EXPECT_EQ(first.at(0).text, R"({"confirmed":2})");
        const auto frames = m_sim1.requests();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].what, 36);
        EXPECT_EQ(frames[0].requestType(), 1);
        EXPECT_EQ(frames[0].requestAction(), 2);
        EXPECT_EQ(nlohmann::json::parse(frames[0].payload)["pickers"][0]["pickType"], "PERIOD");

        // Three reports of the first terminal, one of the second in between.
        m_sim1.sendUnsolicited(pickerFrame(0, 2, R"({"report":1})"));
        // Sent without pauses, so the order checked below is the order on the connection. The
        // first recorder ends with 1 confirmation + 3 reports = 4 entries, the second with 1 + 1 =
        // 2.
        m_sim1.sendUnsolicited(pickerFrame(0, 2, R"({"report":2})"));
        m_sim2.sendUnsolicited(pickerFrame(0, 2, R"({"other":1})"));
        m_sim1.sendUnsolicited(pickerFrame(0, 2, R"({"report":3})"));
        ASSERT_TRUE(first.waitFor(4, 3s));
        ASSERT_TRUE(second.waitFor(2, 3s));
        // Report i sits at index i because the confirmation takes index 0.
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(first.at(i).code, 0);
            EXPECT_EQ(first.at(i).text, R"({"report":)" + std::to_string(i) + "}");
        }
        EXPECT_EQ(second.at(1).text, R"({"other":1})");

        CallbackRecorder ended;
        end(ended.callback());
        ASSERT_TRUE(ended.waitFor(1, 3s));
        // Action 3 shows that either way of ending sends the same removal command.
        EXPECT_EQ(ended.at(0).text, R"({"confirmed":3})");
        m_sim1.sendUnsolicited(pickerFrame(0, 2, R"({"report":4})"));
        // That nothing arrives can only be shown by waiting, so the count must stay at 4 for a
        // while after the late report.
        EXPECT_TRUE(first.staysAt(4, 300ms)) << "a report after the end reached the host";
        EXPECT_TRUE(second.staysAt(2, 100ms));

        // The second terminal's collection ends too, for the next round.
        CallbackRecorder ended2;
        // The second collector was untouched by the first one's end and has to be removed
        // separately, or its callback would still be registered in the next round.
        m_status->finishData(R"({"sn":")" + m_sn2 + R"(","type":"CPU"})", ended2.callback());
        ASSERT_TRUE(ended2.waitFor(1, 3s));
    }
}

} // namespace
