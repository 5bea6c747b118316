// Texts forged to break the log (a line end followed by a time stamp as the log writes one, a
// terminal escape sequence, BEL, a C1 control, bytes that are no UTF-8) reaching the SDK from
// every kind of peer: a serial number in a host's request, a discovery answer (in a network
// namespace of the test's own), a terminal's reply (the simulator), a name in an FTP listing, an
// archive entry's name, a cloud reply (the HTTP test server) and an exception's text. With the
// SDK started under a temporary root, the log file and its copy on standard output hold every
// record on one line, the forged bytes escaped, whichever call logged them; standard error and
// Qt's message output hold none of them raw.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "callbackrecorder.h"
#include "childprocess.h"
#include "datamanager/datamanager.h"
#include "filehelper/filehelper.h"
#include "forgedpeertext.h"
#include "ftp/ftpclient.h"
#include "ftptestserver.h"
#include "hostcallbacks.h"
#include "http/httphelper.h"
#include "httptestserver.h"
#include "logupload/logsdownloadandupload.h"
#include "netns.h"
#include "requester/itarsicrequester.h"
#include "screenmanager/screenmanager.h"
#include "sdklogcopies.h"
#include "simulatorlink.h"
#include "spdlogger/spdlogger.h"
#include "stdoutcapture.h"
#include "tarsiccommon/tarsiccommon.h"
#include "taskqueue/taskqueue.h"
#include "tempdir.h"
#include "terminalfleet.h"
#include "terminalsimulator.h"
#include "updatehelper/updatehelper.h"
#include "utf8text/utf8text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::CallbackRecorder;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFtpSuffix = "One-line9";

// The forged text with bytes that are no UTF-8 after it, for the peers whose text is no JSON.
const std::string& forgedBytes()
{
    static const std::string text = testsupport::forgedPeerText() + "\xff\xc0\xaf";
    return text;
}
const std::string& forgedBytesEscaped()
{
    static const std::string text = testsupport::forgedPeerTextEscaped() + R"(\xff\xc0\xaf)";
    return text;
}

// The SDK, started at the first use in this process with its log copied to standard output.
const testsupport::SdkLogCopies& sdk()
{
    static const bool environment = [] {
        ::setenv("TARSIC_INTERNET_PROBE_HOST", "localhost", 1);
        ::setenv("TARSIC_FTP_PASSWORD_SUFFIX", kFtpSuffix, 1);
        return true;
    }();
    static const testsupport::SdkLogCopies copies;
    (void)environment;
    return copies;
}

// Each record of text is one line ending in the log's line end and starting with its time
// stamp and level, none holds a control byte, a C1 control or a byte that is no UTF-8, and
// `shown` (the forged text as the escaping writes it, inside the line that quotes it) is there.
::testing::AssertionResult oneLinePerRecord(const std::string& text, const std::string& shown)
{
    static const std::regex start(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\] )"
                                  R"((trace|debug|info|warning|error|critical) )");
    const std::string end = SpdLogger::lineEnd;
    if (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0)
        return ::testing::AssertionFailure() << "no whole line:\n" << text;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find(end, at);
        const std::string line = text.substr(at, next - at);
        at = next + end.size();
        if (!std::regex_search(line, start))
            return ::testing::AssertionFailure() << "a line that is no record: " << line;
        const bool controls = std::any_of(line.begin(), line.end(),
            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        if (controls || !Utf8Text::isWellFormed(line) || line.find("\xc2\x9b") != std::string::npos)
            return ::testing::AssertionFailure() << "raw bytes in the line: " << line;
    }
    if (text.find(shown) == std::string::npos)
        return ::testing::AssertionFailure() << shown << " not in:\n" << text;
    return ::testing::AssertionSuccess();
}

// Standard error and Qt's message output, which the SDK writes to only when a sink fails or Qt
// itself says something, hold none of the forged bytes raw.
::testing::AssertionResult noRawForgedBytes(const std::string& text)
{
    for (const char* raw :
        {"\x1b", "\x07", "\xc2\x9b", "\xff", "\n[2026-01-01 00:00:00.000] [error]"})
        if (text.find(raw) != std::string::npos)
            return ::testing::AssertionFailure() << "raw bytes of the forged text in:\n" << text;
    return ::testing::AssertionSuccess();
}

void expectOneLinePerRecord(const testsupport::WrittenLog& w, const std::string& shown)
{
    EXPECT_TRUE(oneLinePerRecord(w.log, shown)) << "the log file";
    EXPECT_TRUE(oneLinePerRecord(w.out, shown)) << "standard output";
    EXPECT_TRUE(noRawForgedBytes(w.err)) << "standard error";
    EXPECT_TRUE(noRawForgedBytes(w.qt)) << "Qt's message output";
}

// A log-in to the terminal at its stored address, where none listens: the log-in module logs
// the serial number on the way.
void logInTo(const std::string& sn)
{
    CallbackRecorder host;
    testsupport::hostTarget() = &host;
    const std::string request = json {{"sn", sn}, {"loginType", 0}, {"username", "admin"},
        {"password", "plain-pw"}}.dump();
    zlLoginAsync(request.c_str(), &testsupport::recordingCallback);
    EXPECT_TRUE(host.waitFor(1, 20s)) << "the log-in's answer";
    testsupport::hostTarget() = nullptr;
}

class LogOneLine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(sdk().root().empty()); }
};

TEST_F(LogOneLine, SerialNumberInARequest)
{
    const std::string& sn = testsupport::forgedPeerText();
    DataManager::getInstance().setMapValueFromSN(sn,
        {{TarsicFieldName::sn, sn}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::tcpPort, std::to_string(testsupport::closedLoopbackPort())}});
    const testsupport::WrittenLog w = sdk().written("request", [&] { logInTo(sn); });
    expectOneLinePerRecord(w, "sn=" + testsupport::forgedPeerTextEscaped());
}

// A LAN peer's discovery answer names the serial number the host then uses in its requests.
TEST(LogOneLineDiscovery, DiscoveryAnswer)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    testsupport::TerminalFleet fleet(peer, "ol", "10.207.1", 1, [](int, const std::string&) {
        return json {{"sn", testsupport::forgedPeerText()},
            {"aliasName", testsupport::forgedPeerText()}, {"tcpPort", 16603},
            {"syssetTcpPort", 16605}, {"productName", testsupport::forgedPeerText()}}
            .dump();
    });
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    ::setenv("TARSIC_ADAPTERS", fleet.adapter().c_str(), 1);
    ASSERT_FALSE(sdk().root().empty());
    const testsupport::WrittenLog w = sdk().written("discovery", [&] {
        // Each terminal answers on both channels: the search's answers keep a recorder of their
        // own, apart from the log-in's, which lives on while answers still come as the process
        // exits.
        static CallbackRecorder& search = *new CallbackRecorder;
        zlSearchTerminalAsync(
            [](unsigned short code, const char* text) { search.callback()(code, text); });
        ASSERT_TRUE(search.waitFor(1, 10s));
        ASSERT_EQ(search.at(0).code, 0) << search.at(0).text;
        const json answer = json::parse(search.at(0).text);
        EXPECT_EQ(answer.at("sn"), testsupport::forgedPeerText());
        logInTo(answer.at("sn").get<std::string>());
    });
    expectOneLinePerRecord(w, "sn=" + testsupport::forgedPeerTextEscaped());
}

// The screenshot's path in the terminal's reply names a file that is refused.
TEST_F(LogOneLine, TerminalReply)
{
    testsupport::TerminalSimulator sim({"127.0.0.1", 0});
    const std::string reply = json {{"path", "/shots/a\\" + testsupport::forgedPeerText()}}.dump();
    sim.setScript([&reply](const testsupport::SimFrame& req) {
        return testsupport::SimAnswer::reply(req, 0, reply);
    });
    auto requester = testsupport::loopbackRequester(sim.port());
    const std::string sn = "ONELINE-SHOT-" + std::to_string(::getpid());
    ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*requester, sn));
    FtpClient ftp;
    ScreenManager screens(*requester, DataManager::getInstance(), ftp);
    const testsupport::WrittenLog w = sdk().written("terminal", [&] {
        CallbackRecorder rec;
        screens.downLoadScreenshot(
            json {{"sn", sn}, {"downLoadDirectoryPath", sdk().dir().path()}}.dump(),
            rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 20s));
        EXPECT_EQ(rec.at(0).code, 65390) << rec.at(0).text;
    });
    expectOneLinePerRecord(w, "a\\" + testsupport::forgedPeerTextEscaped());
}

class NoTerminalCommands : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback callback) override
    {
        ADD_FAILURE() << "a terminal command was sent";
        if (callback)
            callback(1, "unexpected");
    }
};

// A listing line holds one name, so no line end reaches one (the server writes a listing with
// CR LF line ends); the rest of a forged line does, with the escape sequence, BEL and C1 control.
TEST_F(LogOneLine, FtpListingName)
{
    const std::string name = "LOG [2026-01-01 00:00:00.000] [error] forged\x1b[2J\x07\xc2\x9b.txt";
    const std::string shown
        = R"(LOG [2026-01-01 00:00:00.000] [error] forged\x1b[2J\x07\xc2\x9b.txt)";
    const std::string sn = "ONELINE-FTP-" + std::to_string(::getpid());
    testsupport::TempDir dir;
    fs::create_directories(dir.path() + "/terminal/sdcard/quil/tarsic_terminal/running_log");
    fs::create_directories(dir.path() + "/host");
    testsupport::FtpTestServer server(dir.path() + "/terminal", TarsicCommon().getFtpPassword(sn));
    server.setExtraListing({name});
    ASSERT_TRUE(server.start());
    DataManager::getInstance().setMapValueFromSN(sn,
        {{TarsicFieldName::sn, sn}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::ftpPort, std::to_string(server.port())}});
    NoTerminalCommands requester;
    HttpHelper http;
    LogsDownloadAndUpload logs(requester, DataManager::getInstance(), http);
    const testsupport::WrittenLog w = sdk().written("ftp", [&] {
        CallbackRecorder rec;
        logs.downloadTerminalAllLog(
            json {{"sn", sn}, {"fileName", "out"}, {"filePath", dir.path() + "/host"}}.dump(),
            rec.callback());
        ASSERT_TRUE(rec.waitForAnswer(
            [](const testsupport::RecordedAnswer& a) { return a.code != 0; }, 30s));
    });
    expectOneLinePerRecord(w, shown);
}

// An archive whose entry leads out of the target folder is refused, its name logged.
TEST_F(LogOneLine, ArchiveEntryName)
{
    testsupport::TempDir dir;
    const std::string archive = dir.file("forged.zip");
    {
        QuaZip zip(QString::fromStdString(archive));
        zip.setUtf8Enabled(true);
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        QuaZipFile out(&zip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly,
            QuaZipNewInfo(QString::fromStdString("../" + testsupport::forgedPeerText()))));
        out.write("x", 1);
        out.close();
        zip.close();
    }
    fs::create_directories(dir.file("out"));
    const testsupport::WrittenLog w = sdk().written("archive", [&] {
        std::string first;
        std::string error;
        EXPECT_FALSE(FileHelper::unzipFile(archive, dir.file("out"), first, error));
    });
    expectOneLinePerRecord(w, "refused entry ../" + testsupport::forgedPeerTextEscaped());
}

// The cloud's package description names its version.
TEST_F(LogOneLine, CloudReply)
{
    testsupport::HttpTestServer server;
    ASSERT_TRUE(server.start());
    const std::string prefix = "/cn/cumora_system/product_upgrade/upgrade_description/";
    const std::string description = json {{"downloadAddress", "https://cloud.example.test/p.zip"},
        {"productVersion", testsupport::forgedPeerText()}, {"size", "1234"}, {"md5", "abc"},
        {"productType", "T"}}.dump();
    server.setScript({{"responses",
        {{{"path", prefix + "OL/ProductUpgradeDescription.json"}, {"status", 200},
             {"body", description}},
            {{"path", prefix + "OL_STABLE/ProductUpgradeDescription.json"}, {"status", 404},
                {"body", ""}}}}});
    ::setenv("TARSIC_STATIC_FILE_HOST", server.baseUrl().c_str(), 1);
    NoTerminalCommands requester;
    FtpClient ftp;
    HttpHelper http;
    UpdateHelper helper(requester, DataManager::getInstance(), ftp, http);
    const testsupport::WrittenLog w = sdk().written("cloud", [&] {
        CallbackRecorder rec;
        helper.getOnlineUpgradeFile(json {{"productName", "OL"}}.dump(), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 30s));
        EXPECT_EQ(rec.at(0).code, 0) << rec.at(0).text;
    });
    expectOneLinePerRecord(w, "version = " + testsupport::forgedPeerTextEscaped());
}

// A task's exception carries a text of whatever it quoted.
TEST_F(LogOneLine, ExceptionText)
{
    const testsupport::WrittenLog w = sdk().written("exception", [] {
        TaskQueue queue("oneline");
        std::promise<void> ran;
        queue.post([] { throw std::runtime_error(forgedBytes()); });
        queue.post([&ran] { ran.set_value(); });
        EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
    });
    expectOneLinePerRecord(w, "task threw: " + forgedBytesEscaped());
}

} // namespace
