// TarsicCoreAssist: the device information gathered in concurrent steps with their firmware
// gates, the local file search, and the RSA helpers with the configured key pair.

#include "tarsiccoreassist/tarsiccoreassist.h"

#include "callbackrecorder.h"
#include "sdktestenvironment.h"
#include "simulatorlink.h"
#include "tempdir.h"
#include "terminalsimulator.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "settings/settings.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

// Only the initialisation matters: it installs the environment before main runs the tests, and the
// reference itself is not used.
[[maybe_unused]] auto& g_environment = testsupport::SdkTestEnvironment::install("assist.log");

// Firmware texts and login states are kept per serial number in objects that outlive a single
// test. The process id and a counter, as in AS-4711-1 and AS-4711-2, keep one case from finding
// what another has left.
std::string uniqueSn()
{
    static std::atomic<int> n {0};
    return "AS-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// Puts a TarsicCoreAssist in front of a terminal simulator on the loopback address, with a new
// requester for each test.
class Assist : public ::testing::Test {
protected:
    void SetUp() override
    {
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        m_requester = testsupport::loopbackRequester(m_sim.port());
        m_assist
            = std::make_unique<TarsicCoreAssist>(*m_requester, DataManager::getInstance(), m_ftp);
    }
    void TearDown() override
    {
        // The assist object refers to the requester, so it has to go first.
        m_assist.reset();
        m_requester.reset();
    }
    void connect(const std::string& sn) { testsupport::logInAt(*m_requester, sn); }

    // Port 0 lets the system choose a free port; SetUp asks the simulator which one it got.
    TerminalSimulator m_sim {{"127.0.0.1", 0}};
    FtpClient m_ftp;
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<TarsicCoreAssist> m_assist;
};

// Each reply sets a field that an empty record lacks or has as false, so a test can tell data that
// arrived from a step that was skipped.
const std::string kCards = R"({"receiveCardRegionInfo":[{"senderIndex":1,"portIndex":2}]})";
const std::string kLora = R"({"exist":true,"version":3})";
const std::string kMobile = R"({"existed":true})";

// Each row stores one firmware version and names the steps that must then reach the simulator.
TEST_F(Assist, DeviceInformationStepsFollowTheStoredFirmwareVersion)
{
    struct Row {
        const char* version; // "" nothing stored
        bool cards;
        bool loraAndMobile;
    };
    // Both limits are tested from each side: 1.5.0 and 1.3.4 still count as new enough, 1.4.9 and
    // 1.3.3 lie just below.
    const std::vector<Row> rows = {
        {"", true, true},
        {"1.5.0", true, true},
        {"1.4.9", false, true},
        {"1.3.4", false, true},
        {"1.3.3", false, false},
    };
    // Anything but the three expected requests gets 999, which would show up as a step's status
    // and fail the row.
    m_sim.setScript([](const SimFrame& req) {
        if (req.what == WHAT_DEVICE_MONITOR && req.requestType() == 7)
            return SimAnswer::reply(req, 0, kCards);
        if (req.what == WHAT_LORA)
            return SimAnswer::reply(req, 0, kLora);
        if (req.what == WHAT_MOBILE_NETWORK && req.requestType() == 2)
            return SimAnswer::reply(req, 0, kMobile);
        return SimAnswer::reply(req, 999, "unexpected");
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("version '") + row.version + "'");
        const std::string sn = uniqueSn();
        // The empty version stores nothing at all, which is a different case from storing an empty
        // text.
        if (*row.version)
            DataManager::getInstance().setStringWithSN(sn, TarsicFieldName::firmwareInfo,
                nlohmann::json {{"mainVersion", row.version}}.dump());
        connect(sn);
        // Drops what arrived before the call, so that the count at the end of the row covers the
        // steps alone.
        m_sim.clearReceived();
        CallbackRecorder rec;
        m_assist->getScreenDeviceInfo(R"({"sn":")" + sn + R"("})", rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 5s));
        // Waits a little longer to catch a second answer, which a late step reply must not cause.
        EXPECT_TRUE(rec.staysAt(1, 100ms));
        EXPECT_EQ(rec.at(0).code, 0);
        // The answer has to come from the worker, not from the thread that made the call.
        EXPECT_NE(rec.at(0).thread, std::this_thread::get_id());
        const auto info = nlohmann::json::parse(rec.at(0).text);
        EXPECT_EQ(info["receiveCardinfo"]["status"], row.cards ? 0 : 1);
        EXPECT_EQ(
            info["receiveCardinfo"]["data"]["receiveCardRegionInfo"].size(), row.cards ? 1u : 0u);
        EXPECT_EQ(info["getLoraInfo"]["status"], row.loraAndMobile ? 0 : 1);
        // A skipped step leaves its record at the defaults, so exist is false there without any
        // reply.
        EXPECT_EQ(info["getLoraInfo"]["data"]["exist"], row.loraAndMobile);
        EXPECT_EQ(info["getMobileInfo"]["status"], row.loraAndMobile ? 0 : 1);
        EXPECT_EQ(info["getMobileInfo"]["data"]["existed"], row.loraAndMobile);
        EXPECT_EQ(info["receiveCardMonitorInfo"]["status"], 1);
        EXPECT_EQ(info["getSensorInfo"]["status"], 1);
        // Skipped steps must send nothing: 1.5.0 gives 1 + 2 = 3 requests, 1.4.9 gives 2 and 1.3.3
        // gives 0.
        EXPECT_EQ(m_sim.requests().size(), (row.cards ? 1u : 0u) + (row.loraAndMobile ? 2u : 0u));
    }
}

// A step the terminal refuses keeps its code; a terminal that is not logged in is answered for
// every step; the answer always carries code 0.
TEST_F(Assist, DeviceInformationCarriesEachStepsCode)
{
    const std::string sn = uniqueSn();
    connect(sn);
    // One step is refused, one succeeds with a text that does not read, and the cards succeed, so
    // the three statuses must come out independently.
    m_sim.setScript([](const SimFrame& req) {
        if (req.what == WHAT_LORA)
            return SimAnswer::reply(req, 4321, "no lora");
        if (req.what == WHAT_MOBILE_NETWORK)
            return SimAnswer::reply(req, 0, "not json");
        return SimAnswer::reply(req, 0, kCards);
    });
    CallbackRecorder rec;
    m_assist->getScreenDeviceInfo(R"({"sn":")" + sn + R"("})", rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 5s));
    auto info = nlohmann::json::parse(rec.at(0).text);
    EXPECT_EQ(info["receiveCardinfo"]["status"], 0);
    EXPECT_EQ(info["getLoraInfo"]["status"], 4321);
    // The terminal answered 0 here; the 16 comes from readStep, which replaces the code when the
    // text does not parse.
    EXPECT_EQ(info["getMobileInfo"]["status"], 16);

    // Changes only the state kept on this side; the simulator still answers as before, so the new
    // status cannot come from its script.
    TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, IsConnectedButUnLogined);
    CallbackRecorder gated;
    m_assist->getScreenDeviceInfo(R"({"sn":")" + sn + R"("})", gated.callback());
    ASSERT_TRUE(gated.waitFor(1, 5s));
    EXPECT_EQ(gated.at(0).code, 0);
    info = nlohmann::json::parse(gated.at(0).text);
    EXPECT_EQ(info["receiveCardinfo"]["status"], 65350);
    EXPECT_EQ(info["getLoraInfo"]["status"], 65350);

    CallbackRecorder bad;
    m_assist->getScreenDeviceInfo("{no json", bad.callback());
    // Checked without waiting, because a request that does not read is answered before the call
    // returns.
    ASSERT_EQ(bad.count(), 1u);
    EXPECT_EQ(bad.at(0).code, 16);
}

TEST_F(Assist, QueryFileByTypeSearchesEachFolder)
{
    testsupport::TempDir dir;
    // The files cover a match in a subfolder, an extension in capitals, a second folder and a type
    // that must be left out.
    for (const char* f : {"a/x.jpg", "a/y.PNG", "a/z.txt", "a/sub/w.jpg", "b/v.png"}) {
        fs::create_directories(fs::path(dir.file(f)).parent_path());
        std::ofstream(dir.file(f)) << "x";
    }
    // One type is a pattern and one a bare extension, and the folder that does not exist must add
    // nothing without failing the search.
    const std::string request = nlohmann::json {
        {"paths", {dir.file("a"), dir.file("b"), dir.file("missing")}}, {"types", {"*.jpg", "png"}},
        {"pageIndex", 0},
        {"pageSize", 10}}.dump();
    CallbackRecorder rec;
    m_assist->queryFileByType(request, rec.callback());
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, 0);
    // JSON arrays compare in order, so this also fixes the sequence: by requested folder, and by
    // path within a folder.
    const nlohmann::json expected = {{"files",
        {dir.file("a/sub/w.jpg"), dir.file("a/x.jpg"), dir.file("a/y.PNG"), dir.file("b/v.png")}}};
    EXPECT_EQ(nlohmann::json::parse(rec.at(0).text), expected);

    CallbackRecorder bad;
    m_assist->queryFileByType(R"({"paths":"not a list"})", bad.callback());
    ASSERT_EQ(bad.count(), 1u);
    EXPECT_EQ(bad.at(0).code, 16);
}

// Writes each line break as a backslash and the letter n, which puts a PEM key on a single line.
// The round trip works only if the key settings turn these back into real breaks.
std::string withEscapedBreaks(const std::string& pem)
{
    std::string escaped;
    for (char c : pem)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Assist, RsaRoundTripWithTheConfiguredKeyPair)
{
    testsupport::TempDir keys;
    // Needs the openssl tool on the path; its messages are discarded, so a failure shows only as a
    // non-zero status.
    ASSERT_EQ(std::system(("openssl genrsa -out " + keys.file("k.pem")
                  + " 2048 2>/dev/null && "
                    "openssl rsa -in "
                  + keys.file("k.pem") + " -pubout -out " + keys.file("pub.pem") + " 2>/dev/null")
                              .c_str()),
        0);
    // The temporary folder holds no such file, and the two variables are removed as well, so the
    // first call runs with no key from either source.
    Settings::load(keys.file("no-conf.ini"));
    unsetenv("TARSIC_RSA_PUBLIC_KEY");
    unsetenv("TARSIC_RSA_PRIVATE_KEY");
    CallbackRecorder none;
    m_assist->rsaEncode("text", none.callback());
    ASSERT_EQ(none.count(), 1u);
    EXPECT_EQ(none.at(0).code, 1) << "no key configured";

    setenv("TARSIC_RSA_PUBLIC_KEY", withEscapedBreaks(readAll(keys.file("pub.pem"))).c_str(), 1);
    setenv("TARSIC_RSA_PRIVATE_KEY", withEscapedBreaks(readAll(keys.file("k.pem"))).c_str(), 1);
    // Braces, quotes and characters of several bytes show that the text is neither parsed as JSON
    // nor changed on the way.
    const std::string plain = R"(plain {"not":"json"} é屏)";
    CallbackRecorder enc;
    m_assist->rsaEncode(plain, enc.callback());
    ASSERT_EQ(enc.count(), 1u);
    ASSERT_EQ(enc.at(0).code, 0);
    // Base64 writes 4 characters for every 3 bytes begun: 256 bytes make 86 groups, and 86 * 4 =
    // 344.
    EXPECT_EQ(enc.at(0).text.size(), 344u) << "256 bytes as base64";
    CallbackRecorder dec;
    m_assist->rsaDecode(enc.at(0).text, dec.callback());
    ASSERT_EQ(dec.count(), 1u);
    EXPECT_EQ(dec.at(0).code, 0);
    EXPECT_EQ(dec.at(0).text, plain);

    CallbackRecorder wrong;
    // Valid base64, but its 16 characters give only 12 bytes, far short of a 256-byte cipher
    // block.
    m_assist->rsaDecode("bm90IGEgY2lwaGVy", wrong.callback());
    ASSERT_EQ(wrong.count(), 1u);
    EXPECT_EQ(wrong.at(0).code, 1);
    unsetenv("TARSIC_RSA_PUBLIC_KEY");
    unsetenv("TARSIC_RSA_PRIVATE_KEY");
}

} // namespace
