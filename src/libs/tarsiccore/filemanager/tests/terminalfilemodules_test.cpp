// PlayLogger, FileManager and USBDromel against two terminal simulators, one per channel (mode 0
// on the command port, mode 1 on the system-settings port), through the gated requester and the
// transport; and the ExternalDelivery operations, which answer at once.
#include "callbackrecorder.h"
#include "programlog.h"
#include "simulatorlink.h"
#include "tempdir.h"
#include "terminalsimulator.h"

#include "datamanager/datamanager.h"
#include "externaldelivery/externaldelivery.h"
#include "filemanager/filemanager.h"
#include "playlogger/playlogger.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"
#include "usbdromel/usbdromel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <unistd.h>

using namespace std::chrono_literals;
using json = nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

void startLog()
{
    testsupport::programLog("filemodules.log");
}

using Operation = std::function<void(const std::string&, ResultCallback)>;

// One operation with the request it is given and the frame the terminal should then see. mode
// picks the simulator: 0 is m_command, 1 is m_sysset.
struct Case {
    const char* name;
    Operation call;
    std::string request; // "SN" stands for the test's serial number
    std::uint16_t what;
    int type;
    int action;
    int mode;
    std::string payload; // "" for none
};

// Gives each test both simulators, a requester logged in on both channels and the three modules
// built on that requester.
class TerminalFileModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        startLog();
        m_sn = "FILES" + std::to_string(::getpid());
        // The requester needs the simulators' ports, the log-ins need the requester, and the
        // modules keep a reference to it, so this order cannot change.
        m_requester = testsupport::loopbackRequester(m_command.port(), m_sysset.port());
        for (EnTerminalTcpMode mode : {TCP_MODE_COMMAND, TCP_MODE_SYSSET})
            ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn, mode));
        m_playLogger = std::make_unique<PlayLogger>(*m_requester, DataManager::getInstance());
        m_files = std::make_unique<FileManager>(*m_requester, DataManager::getInstance());
        m_usb = std::make_unique<USBDromel>(*m_requester, DataManager::getInstance());
        // Each script captures its own n: the command simulator gets 0 and answers code 0 with
        // {"channel":0}, the system-settings one gets 1 and answers 1234 with {"channel":1}. The
        // reply alone thus shows which channel was used.
        int n = 0;
        for (TerminalSimulator* sim : {&m_command, &m_sysset})
            sim->setScript([n = n++](const SimFrame& req) {
                return SimAnswer::reply(req, static_cast<std::uint16_t>(n == 0 ? 0 : 1234),
                    R"({"channel":)" + std::to_string(n) + "}");
            });
    }

    // Replaces the first upper-case "SN" only. The search is case-sensitive, so the key in
    // {"sn":"SN"} is left alone and the value becomes the serial number. Text without the
    // placeholder comes back unchanged.
    std::string withSn(std::string text) const
    {
        const std::size_t at = text.find("SN");
        if (at != std::string::npos)
            text.replace(at, 2, m_sn);
        return text;
    }

    // The calls hold raw pointers to the fixture's modules, so the list is usable only after SetUp
    // and while the fixture lives.
    std::vector<Case> cases()
    {
        // Binds a module and one of its member functions into the common Operation signature, so
        // that one loop can drive operations of different classes.
        auto op = [](auto* module, auto member) {
            return [module, member](const std::string& j, ResultCallback cb) {
                (module->*member)(j, std::move(cb));
            };
        };
        const std::string file = R"({"sn":"SN","data":{"url":"/sdcard/a b.mp4"}})";
        const std::string fileData = R"({"url":"/sdcard/a b.mp4"})";
        // The extra member "other" in the first request must not reach the terminal: the expected
        // payload is empty.
        return {
            {"getPlaylogPath", op(m_playLogger.get(), &PlayLogger::getPlaylogPath),
                R"({"sn":"SN","other":1})", 53, 1, 5, 0, ""},
            {"deleteFile", op(m_files.get(), &FileManager::deleteFile), file, 2, 0, 3, 1, fileData},
            {"getFileMD5", op(m_files.get(), &FileManager::getFileMD5), file, 2, 1, 5, 1, fileData},
            {"isFileExisted", op(m_files.get(), &FileManager::isFileExisted), file, 2, 2, 5, 1,
                fileData},
            {"getUSBAuthentic", op(m_usb.get(), &USBDromel::getUSBAuthentic), R"({"sn":"SN"})", 22,
                13, 5, 0, ""},
            {"setUSBAuthentic false", op(m_usb.get(), &USBDromel::setUSBAuthentic),
                R"({"sn":"SN","taskInfo":{"enable":false}})", 22, 13, 4, 0, R"({"enable":false})"},
            {"setUSBAuthentic true", op(m_usb.get(), &USBDromel::setUSBAuthentic),
                R"({"sn":"SN","taskInfo":{"enable":true}})", 22, 13, 4, 0, R"({"enable":true})"},
        };
    }

    TerminalSimulator m_command {{"127.0.0.1", 0}};
    TerminalSimulator m_sysset {{"127.0.0.1", 0}};
    // Members are destroyed in reverse order: the modules go before the requester they refer to,
    // and the requester before the simulators it is connected to.
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<PlayLogger> m_playLogger;
    std::unique_ptr<FileManager> m_files;
    std::unique_ptr<USBDromel> m_usb;
    std::string m_sn;
};

TEST_F(TerminalFileModules, EachOperationSendsItsCommandOnItsChannelAndPassesTheReplyOn)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        TerminalSimulator& sim = c.mode == 0 ? m_command : m_sysset;
        TerminalSimulator& other = c.mode == 0 ? m_sysset : m_command;
        // Without this, frames left by an earlier case on the same simulator would break the count
        // of exactly one below.
        m_command.clearReceived();
        m_sysset.clearReceived();
        CallbackRecorder rec;
        c.call(withSn(c.request), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 3s));
        const std::vector<SimFrame> frames = sim.requests();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(other.requests().empty());
        EXPECT_EQ(frames[0].what, c.what);
        EXPECT_EQ(frames[0].requestType(), c.type);
        EXPECT_EQ(frames[0].requestAction(), c.action);
        // Parsing an empty text would throw, so "no payload" is compared as text. Other payloads
        // are compared as JSON, which ignores spacing and member order.
        if (c.payload.empty())
            EXPECT_EQ(frames[0].payload, "");
        else
            EXPECT_EQ(json::parse(frames[0].payload), json::parse(c.payload));
        // The terminal's code and text, unchanged, once.
        EXPECT_EQ(rec.at(0).code, c.mode == 0 ? 0 : 1234);
        EXPECT_EQ(rec.at(0).text, R"({"channel":)" + std::to_string(c.mode) + "}");
        // Waits a little longer to catch a second callback for the same request.
        EXPECT_TRUE(rec.staysAt(1, 50ms));
    }
}

TEST_F(TerminalFileModules, ChannelOneOperationsNeedALogInOnChannelOne)
{
    // Only the recorded state changes and no disconnect is sent, so the refusals below come from
    // the log-in check and not from a lost connection.
    TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_SYSSET, IsConnectedButUnLogined);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        CallbackRecorder rec;
        c.call(withSn(c.request), rec.callback());
        // Mode 1 cases must be refused inside the call, hence no wait. Mode 0 cases still travel
        // to the command simulator and back, which shows that the two log-ins are independent.
        if (c.mode == 1) {
            ASSERT_EQ(rec.count(), 1u); // before the call returned
            EXPECT_EQ(rec.at(0).code, 65350);
            EXPECT_EQ(rec.at(0).text, "not logined");
        } else {
            ASSERT_TRUE(rec.waitFor(1, 3s));
            EXPECT_EQ(rec.at(0).code, 0);
        }
    }
    // Nothing is cleared in this test, so this covers the whole run, including the set-up.
    EXPECT_TRUE(m_sysset.requests().empty());
}

TEST_F(TerminalFileModules, BadRequestsAnswer16AndSendNothing)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // These three are wrong for every operation: not JSON, empty, and a serial number that is
        // not a text.
        std::vector<std::string> bad = {"sn=1", "", R"({"sn":5})"};
        // Command 2 covers the three file operations, which read data.url; action 4 below covers
        // the two setUSBAuthentic cases, which read taskInfo.enable. The terminal "x" was never
        // logged in by this test, yet 16 is expected and not 65350, so the shape has to be checked
        // before the log-in.
        if (c.what == 2)
            bad.push_back(R"({"sn":"x","data":{"url":7}})");
        if (c.action == 4)
            bad.push_back(R"({"sn":"x","taskInfo":{"enable":"yes"}})");
        for (const std::string& request : bad) {
            CallbackRecorder rec;
            c.call(request, rec.callback());
            ASSERT_EQ(rec.count(), 1u) << request;
            EXPECT_EQ(rec.at(0).code, 16) << request;
        }
    }
    EXPECT_TRUE(m_command.requests().empty());
    EXPECT_TRUE(m_sysset.requests().empty());
}

TEST(ExternalDeliveryTest, InfraredOperationsAnswerOnceAtOnce)
{
    startLog();
    // Stands in for the real requester and fails the test if an operation tries to reach a
    // terminal.
    struct NoTerminal : ITarsicRequester {
        void request(const TarsicRequestData&, ResultCallback) override
        {
            ADD_FAILURE() << "sent a terminal command";
        }
    } requester;
    ExternalDelivery delivery(requester, DataManager::getInstance());
    for (auto op : {&ExternalDelivery::getInfraredConfig, &ExternalDelivery::setInfraredConfig}) {
        CallbackRecorder rec;
        (delivery.*op)(R"({"sn":"x"})", rec.callback());
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, 12);
        // The same thread id shows that the callback ran inside the call and was not handed to
        // another thread.
        EXPECT_EQ(rec.at(0).thread, std::this_thread::get_id());
    }
}

} // namespace
