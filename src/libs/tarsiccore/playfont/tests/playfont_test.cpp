// Terminal fonts against the terminal simulator (51/0/5, 51/1/5, 51/2/3, 51/2/8) and a real FTP
// server standing for the terminal's storage, logged in with the terminal's FTP credentials.
#include "callbackrecorder.h"
#include "ftptestserver.h"
#include "sdktestenvironment.h"
#include "simulatorlink.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "playfont/fontupload.h"
#include "playfont/playfont.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ownthreads/faultpoint.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

using namespace std::chrono_literals;
using json = nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;
using testsupport::SimAnswer;
using testsupport::SimFrame;
namespace fs = std::filesystem;

namespace {

// The initializer runs before main, so the environment is in place before gtest starts the first
// test.
testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("fonts.log");

DataManager& store()
{
    return DataManager::getInstance();
}

// Joins a simulated terminal, an FTP server and a PlayFont module. The module's requests go
// through m_requester to m_sim, whose script answers them, and its uploads go to m_server below
// m_ftpRoot, so a test can check the commands and the stored files separately.
class PlayFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is shared by the whole process and keyed by serial number, so each test takes
        // a new one: the counter separates the tests of a run, the process id separates runs side
        // by side.
        static std::atomic<int> n {0};
        m_sn = "FONTS" + std::to_string(::getpid()) + "N" + std::to_string(++n);
        fs::create_directories(m_ftpRoot);
        fs::create_directories(m_fonts);
        // The password is derived from m_sn, which must therefore be set already.
        m_server = std::make_unique<testsupport::FtpTestServer>(
            m_ftpRoot, TarsicCommon().getFtpPassword(m_sn));
        ASSERT_TRUE(m_server->start());
        store().setStringWithSN(m_sn, TarsicFieldName::ip, "127.0.0.1");
        // Written after the server has started, as work takes the address and port for its uploads
        // from these store fields.
        store().setIntWithSN(m_sn, TarsicFieldName::ftpPort, m_server->port());
        m_requester = testsupport::loopbackRequester(m_sim.port());
        ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn));
        m_fontsModule = std::make_unique<PlayFont>(*m_requester, store(), m_ftp);
        // m_fontPath is read when the query arrives, so a test can still change it after SetUp.
        // Whatever is neither the folder query nor the registering gets the font list.
        m_sim.setScript([this](const SimFrame& req) {
            if (req.what == 51 && req.requestType() == 0)
                return SimAnswer::reply(req, 0, json {{"fontPath", m_fontPath}}.dump());
            if (req.what == 51 && req.requestType() == 2 && req.requestAction() == 8)
                return SimAnswer::reply(req, 0, R"({"registered":true})");
            return SimAnswer::reply(req, 0, R"({"supportFonts":[{"name":"A","src":"a"}]})");
        });
        // The sizes are fixed because the tests compare them with m_totalBytes: 150000 + 90000 +
        // 5000 = 245000.
        testsupport::writeRandomFile(m_fonts + "/a.ttf", 150000, 1);
        testsupport::writeRandomFile(m_fonts + "/b.ttf", 90000, 2);
        fs::create_directories(m_fonts + "/bold");
        testsupport::writeRandomFile(m_fonts + "/bold/c.otf", 5000, 3);
    }

    void TearDown() override
    {
        // PlayFont is built on a reference to the requester, so it goes first.
        m_fontsModule.reset();
        m_requester.reset();
    }

    std::string update(const json& fonts) const
    {
        return json {{"sn", m_sn}, {"localFontPath", m_fonts}, {"taskInfo", {{"fonts", fonts}}}}
            .dump();
    }

    // Steps over the progress reports one by one until another code appears. The 15 seconds apply
    // to each answer, not to the whole installation; false means that the next answer stayed away
    // that long.
    static bool waitFinal(const CallbackRecorder& rec)
    {
        for (std::size_t n = 1; rec.waitFor(n, 15s); ++n)
            if (rec.at(n - 1).code != 65362)
                return true;
        return false;
    }

    std::vector<SimFrame> fontFrames() { return m_sim.requestsOf(51); }

    testsupport::TempDir m_dir;
    std::string m_ftpRoot = m_dir.file("ftp");
    std::string m_fonts = m_dir.file("fonts");
    std::string m_fontPath = "/system/fonts/custom";
    std::string m_sn;
    std::unique_ptr<testsupport::FtpTestServer> m_server;
    testsupport::TerminalSimulator m_sim {{"127.0.0.1", 0}};
    FtpClient m_ftp;
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<PlayFont> m_fontsModule;
};

// Follows one installation from the folder query to the registering. a.ttf stands twice in a row,
// so it is uploaded once: the total is 245000 and would be 395000 with the repeat.
TEST_F(PlayFontTest, UploadsTheFontFilesThenRegistersThemWithProgressBefore)
{
    const json fonts
        = {{{"name", "A"}, {"style", {"regular"}}, {"file", {"a.ttf", "a.ttf", "b.ttf"}}},
            {{"name", "C"}, {"style", {"bold"}}, {"file", {"bold/c.otf"}}}};
    CallbackRecorder rec;
    m_fontsModule->updateFont(update(fonts), rec.callback());
    ASSERT_TRUE(waitFinal(rec));
    const std::vector<RecordedAnswer> all = rec.all();
    EXPECT_EQ(all.back().code, 0);
    EXPECT_EQ(all.back().text, R"({"registered":true})");
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        EXPECT_EQ(all[i].code, 65362);
        EXPECT_EQ(json::parse(all[i].text)["m_totalBytes"], 150000 + 90000 + 5000);
    }
    const std::string there = m_ftpRoot + "/system/fonts/custom/";
    EXPECT_EQ(testsupport::md5OfFile(there + "a.ttf"), testsupport::md5OfFile(m_fonts + "/a.ttf"));
    EXPECT_EQ(testsupport::md5OfFile(there + "b.ttf"), testsupport::md5OfFile(m_fonts + "/b.ttf"));
    EXPECT_EQ(testsupport::md5OfFile(there + "bold/c.otf"),
        testsupport::md5OfFile(m_fonts + "/bold/c.otf"));

    const std::vector<SimFrame> frames = fontFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].requestType(), 0);
    EXPECT_EQ(frames[0].requestAction(), 5);
    EXPECT_EQ(frames[0].payload, "");
    EXPECT_EQ(frames[1].requestType(), 2);
    EXPECT_EQ(frames[1].requestAction(), 8);
    // The repeat of a.ttf is dropped from the uploads alone; the registering carries the fonts as
    // the host gave them.
    EXPECT_EQ(json::parse(frames[1].payload), json({{"fonts", fonts}}));
    // 700 ms is longer than the 500 ms between progress reports, so a loop still running would
    // show itself.
    EXPECT_TRUE(rec.staysAt(all.size(), 700ms));
}

// Works because the FinalAnswer callback clears m_busy before it reports; otherwise the inner
// updateFont would get ERR_TRANSFER_RUNNING.
TEST_F(PlayFontTest, AnInstallationStartedFromTheFinalAnswerLeavesEachRunItsOwnAnswers)
{
    // The registering reply names the fonts it registered, so each final answer shows its run.
    m_sim.setScript([this](const SimFrame& req) {
        if (req.what == 51 && req.requestType() == 0)
            return SimAnswer::reply(req, 0, json {{"fontPath", "/system/fonts/custom"}}.dump());
        if (req.what == 51 && req.requestType() == 2 && req.requestAction() == 8)
            return SimAnswer::reply(req, 0, req.payload);
        return SimAnswer::reply(req, 0, "{}");
    });
    struct Run {
        json fonts;
        std::int64_t total;
        CallbackRecorder rec;
    };
    auto font = [](const char* name, const char* file) {
        return json::array({json {{"name", name}, {"style", {"regular"}}, {"file", {file}}}});
    };
    // The totals differ, 150000 against 90000, so a progress report that reached the wrong
    // recorder would be noticed.
    Run first {font("A", "a.ttf"), 150000, {}};
    Run second {font("B", "b.ttf"), 90000, {}};
    std::atomic<bool> started {false};
    const ResultCallback recordFirst = first.rec.callback();
    // The host starts the next installation from inside the first one's final answer and only
    // then records that answer.
    ResultCallback firstCallback = [&, recordFirst](unsigned short code, const char* text) {
        // Progress reports pass straight on, and exchange lets one final answer start the second
        // run.
        if (code != 65362 && !started.exchange(true))
            m_fontsModule->updateFont(update(second.fonts), second.rec.callback());
        recordFirst(code, text);
    };
    m_fontsModule->updateFont(update(first.fonts), firstCallback);
    ASSERT_TRUE(waitFinal(first.rec));
    ASSERT_TRUE(waitFinal(second.rec));
    for (Run* run : {&first, &second}) {
        SCOPED_TRACE(run->fonts.dump());
        EXPECT_TRUE(run->rec.staysAt(run->rec.count(), 700ms));
        const std::vector<RecordedAnswer> all = run->rec.all();
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
            EXPECT_EQ(all[i].code, 65362) << all[i].text;
            EXPECT_EQ(json::parse(all[i].text)["m_totalBytes"], run->total);
        }
        EXPECT_EQ(all.back().code, 0);
        EXPECT_EQ(json::parse(all.back().text), json({{"fonts", run->fonts}}));
    }
    EXPECT_EQ(testsupport::md5OfFile(m_ftpRoot + "/system/fonts/custom/b.ttf"),
        testsupport::md5OfFile(m_fonts + "/b.ttf"));
}

// A throw on the installation's worker, while its progress reports run, ends the run with one
// final answer of 2062 and nothing after it, and the next installation to the terminal is taken.
TEST_F(PlayFontTest, AThrowOnTheWorkerGivesOneFailureAndTheNextStartIsTaken)
{
    const json fonts = {{{"name", "A"}, {"style", {"regular"}}, {"file", {"a.ttf"}}}};
    // work reaches this point before each put, with the progress thread already started, so the
    // throw has to pass EndsUploading on its way to the guard.
    faultpoint::setHook([](const char* name) {
        if (std::string(name) == "PlayFont worker")
            throw std::runtime_error("a fault on the worker");
    });
    CallbackRecorder rec;
    m_fontsModule->updateFont(update(fonts), rec.callback());
    const bool ended = waitFinal(rec);
    // Cleared before the assertion, which leaves the test on failure and would leave the hook set
    // for later tests.
    faultpoint::setHook({});
    ASSERT_TRUE(ended);
    EXPECT_EQ(rec.all().back().code, 2062);
    EXPECT_TRUE(rec.staysAt(rec.count(), 700ms)) << "no report after the final answer";
    EXPECT_EQ(fontFrames().size(), 1u) << "nothing registered";

    // Succeeds only if the failed run gave its slot back and the hook is gone.
    CallbackRecorder again;
    m_fontsModule->updateFont(update(fonts), again.callback());
    ASSERT_TRUE(waitFinal(again));
    EXPECT_EQ(again.all().back().code, 0) << again.all().back().text;
}

// b.ttf ends the first font and begins the second, so it is kept once; a.ttf returns after another
// name and is kept again. fileList is static, so no terminal is needed.
TEST(FontUploadList, OnlyNeighbouringRepeatsAreDropped)
{
    ns::UpdateFontDetail fonts;
    fonts.fonts.resize(2);
    fonts.fonts[0].file = {"a.ttf", "a.ttf", "b.ttf"};
    fonts.fonts[1].file = {"b.ttf", "a.ttf"};
    EXPECT_EQ(FontUpload::fileList(fonts), (std::vector<std::string> {"a.ttf", "b.ttf", "a.ttf"}));
}

TEST_F(PlayFontTest, AFontFolderAnswerThatIsEmptyOrLeadsOutIsRefused)
{
    struct Case {
        std::string folder;
        unsigned short code;
    };
    // The empty folder fails the check on fontPath, the second one is turned down by
    // TransferPath::remoteFolder. Both happen before uploading is set, so the first answer is
    // already the final one.
    for (const Case& c : std::vector<Case> {{"", 65314}, {"/system/../../etc", 65379}}) {
        SCOPED_TRACE(c.folder);
        m_fontPath = c.folder;
        CallbackRecorder rec;
        m_fontsModule->updateFont(
            update({{{"name", "A"}, {"style", json::array()}, {"file", {"a.ttf"}}}}),
            rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 10s));
        EXPECT_EQ(rec.at(0).code, c.code);
        EXPECT_TRUE(rec.staysAt(1, 200ms));
    }
    EXPECT_TRUE(fs::is_empty(m_ftpRoot));
    for (const SimFrame& f : fontFrames())
        EXPECT_NE(f.requestAction(), 8);
}

TEST_F(PlayFontTest, BadRequestsAreRefusedBeforeAnythingIsSent)
{
    struct Case {
        std::string request;
        unsigned short code;
    };
    // The first two fail the name check and the third the check for a regular file. The last two
    // do not get past reading the request: one is no JSON, the other has a number where the list
    // of fonts belongs.
    const std::vector<Case> cases = {
        {update({{{"name", "A"}, {"style", json::array()}, {"file", {"../a.ttf"}}}}), 65317},
        {update({{{"name", "A"}, {"style", json::array()}, {"file", {"/etc/passwd"}}}}), 65317},
        {update({{{"name", "A"}, {"style", json::array()}, {"file", {"missing.ttf"}}}}), 2105},
        {"fonts", 16},
        {json {{"sn", m_sn}, {"taskInfo", {{"fonts", 3}}}}.dump(), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        CallbackRecorder rec;
        m_fontsModule->updateFont(c.request, rec.callback());
        // No wait is needed: these refusals are given on the calling thread before updateFont
        // returns.
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, c.code);
    }
    EXPECT_TRUE(fontFrames().empty());
    EXPECT_TRUE(fs::is_empty(m_ftpRoot));
}

TEST_F(PlayFontTest, ListDeleteAndFolderQueriesSendTheirCommands)
{
    struct Case {
        void (PlayFont::*op)(const std::string&, ResultCallback);
        std::string request;
        int type;
        int action;
        std::string payload;
    };
    // The serial number picks the terminal and is not part of the payload: the two queries send an
    // empty one, deleteFont sends its taskInfo alone.
    const std::vector<Case> cases = {
        {&PlayFont::getTerminalFont, json {{"sn", m_sn}}.dump(), 1, 5, ""},
        {&PlayFont::getPlayFontUploadPath, json {{"sn", m_sn}}.dump(), 0, 5, ""},
        {&PlayFont::deleteFont,
            json {{"sn", m_sn}, {"taskInfo", {{"fonts", {{{"name", "A"}}}}}}}.dump(), 2, 3,
            R"({"fonts":[{"name":"A"}]})"},
    };
    for (const Case& c : cases) {
        // Drops the frames of the case before, so the one frame counted below belongs to this
        // call.
        m_sim.clearReceived();
        CallbackRecorder rec;
        (m_fontsModule.get()->*c.op)(c.request, rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 3s));
        const std::vector<SimFrame> frames = fontFrames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].requestType(), c.type);
        EXPECT_EQ(frames[0].requestAction(), c.action);
        EXPECT_EQ(frames[0].payload, c.payload);
    }
}

} // namespace
