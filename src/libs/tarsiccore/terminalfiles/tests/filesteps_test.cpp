// The operations that take several steps with a terminal's FTP server, against the terminal
// simulator and a real FTP server: the screenshot (command, then a fetch into the host's
// folder), the receiving-card file (folder query, upload, closing command) and the download of
// listed files. Files arrive whole or not at all under their names; names from a terminal or a
// host never lead outside the folder they belong to; every FTP failure gives one clear answer.

#include "screenconfiguration/screenconfiguration.h"
#include "screenmanager/screenmanager.h"
#include "tarsiccoreassist/tarsiccoreassist.h"

#include "callbackrecorder.h"
#include "childrun.h"
#include "errortext/errortext.h"
#include "ftptestserver.h"
#include "sdktestenvironment.h"
#include "simulatorlink.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "waituntil.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "sidefile/sidefile.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

// Binding the result to a namespace-scope reference makes install run during static
// initialisation, before main starts any test. Nothing in the tests reads the reference, hence
// maybe_unused.
[[maybe_unused]] auto& g_environment = testsupport::SdkTestEnvironment::install("filesteps.log");

// Used on both sides of the log-in: SetUpTestSuite puts it in the environment, and passwordFor
// builds from it the password the test server expects. If the two differ, log-ins are refused.
constexpr const char* kSuffix = "Fs9#kQ!3p";

std::string passwordFor(const std::string& sn)
{
    return testsupport::terminalFtpPassword(sn, kSuffix);
}

// The process id keeps parallel test processes apart and the counter keeps tests within one
// process apart, which matters because the store is one instance per process. In process 4321 the
// first call gives "FS-4321-1ABCDEFGH" and the second "FS-4321-2ABCDEFGH".
std::string uniqueSn()
{
    static std::atomic<int> n {0};
    return "FS-" + std::to_string(::getpid()) + "-" + std::to_string(++n) + "ABCDEFGH";
}

// The codes a host sees: the first for a name that is not plain or a target that is a symbolic
// link, the second for a missing folder. They stand here as literals, so renumbering the library's
// constants makes these tests fail.
constexpr unsigned short kUnsafe = 65390;
constexpr unsigned short kNoFolder = 65328;

class FileSteps : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, and again for the derived fixture's suite,
    // which inherits it. The last argument replaces a value already set in the caller's
    // environment.
    static void SetUpTestSuite() { setenv("TARSIC_FTP_PASSWORD_SUFFIX", kSuffix, 1); }

    // The order matters: makeParts logs in with the serial number that prepare chooses. The steps
    // are separate so that a test can run the second one in a child process.
    void SetUp() override
    {
        prepare();
        makeParts();
    }

    // The folders, the terminal's FTP server (a process of its own) and its stored address; no
    // thread of this process.
    void prepare()
    {
        fs::create_directories(ftpRoot());
        fs::create_directories(local());
        // Must come before startFtp, since the server's password is derived from this serial
        // number and its port is stored under it.
        m_sn = uniqueSn();
        startFtp(passwordFor(m_sn));
    }

    // The simulated terminal, the requester connected to it and the modules under test.
    void makeParts()
    {
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        // Port 0 lets the system pick a free port, so test processes can run side by side. The
        // requester below is then given the port really in use.
        m_sim = std::make_unique<TerminalSimulator>(TerminalSimulator::Options {"127.0.0.1", 0});
        m_requester = testsupport::loopbackRequester(m_sim->port());
        IDataManager& store = DataManager::getInstance();
        m_screens = std::make_unique<ScreenManager>(*m_requester, store, m_ftp);
        m_cards = std::make_unique<ScreenConfiguration>(*m_requester, store, m_ftp);
        m_assist = std::make_unique<TarsicCoreAssist>(*m_requester, store, m_ftp);
        // A fatal failure inside the helper only returns from makeParts, not from its caller. A
        // caller that goes on by itself has to ask HasFatalFailure, as the full-disk test does.
        ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn));
    }

    // Resetting an empty pointer does nothing, so this also works when makeParts never ran in this
    // process.
    void TearDown() override { dropParts(); }
    void dropParts()
    {
        // Users go before what they use: first the modules built on the requester, then the
        // requester, and last the simulator it is connected to. With another order a module could
        // still be at work on a requester that is gone.
        m_assist.reset();
        m_cards.reset();
        m_screens.reset();
        m_requester.reset();
        m_sim.reset();
    }

    // The terminal's FTP server as the search stored it.
    void startFtp(const std::string& password)
    {
        // Assigning destroys an earlier server object, so a test can call this again to change the
        // password. The port is read only after a successful start, because a failed assertion
        // returns before it is stored.
        m_server = std::make_unique<testsupport::FtpTestServer>(ftpRoot(), password);
        ASSERT_TRUE(m_server->start());
        storeFtpPort(m_server->port());
    }
    // Has to follow each start of a server, as a new start may listen on another port. The port is
    // stored as decimal text, which TerminalFiles::ftpParam turns back into a number: 2121 is
    // stored as "2121" and read as 2121.
    void storeFtpPort(int port)
    {
        DataManager::getInstance().setMapValueFromSN(m_sn,
            {{TarsicFieldName::sn, m_sn}, {TarsicFieldName::ip, "127.0.0.1"},
                {TarsicFieldName::ftpPort, std::to_string(port)}});
    }

    // The two folders are siblings directly below the temporary folder. A name such as "../a.png"
    // that escaped from local() would therefore land in m_dir.path(), where the tests look for it.
    std::string ftpRoot() const { return m_dir.path() + "/ftp"; }
    std::string local() const { return m_dir.path() + "/local"; }

    // Declared first and so destroyed last: the folders outlive the server and the modules that
    // use them.
    testsupport::TempDir m_dir;
    std::unique_ptr<TerminalSimulator> m_sim;
    FtpClient m_ftp;
    std::unique_ptr<testsupport::FtpTestServer> m_server;
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<ScreenManager> m_screens;
    std::unique_ptr<ScreenConfiguration> m_cards;
    std::unique_ptr<TarsicCoreAssist> m_assist;
    std::string m_sn;
};

// An empty name leaves the choice to the terminal: the picture is then saved under the last part
// of the path in its reply.
std::string screenshotRequest(
    const std::string& sn, const std::string& folder, const std::string& name)
{
    return nlohmann::json {{"sn", sn}, {"width", 1920}, {"height", 1080},
        {"downLoadDirectoryPath", folder}, {"pictureName", name}, {"pictureType", 1},
        {"type", "PNG"}}
        .dump();
}

TEST_F(FileSteps, AScreenshotArrivesWholeUnderTheHostsName)
{
    fs::create_directories(ftpRoot() + "/shots");
    // The space in the name checks that the path from the reply reaches the FTP server unchanged.
    testsupport::writeRandomFile(ftpRoot() + "/shots/s 1.png", 3 << 20, 7);
    m_sim->setScript([](const SimFrame& req) {
        return SimAnswer::reply(req, 0, R"({"path":"/shots/s 1.png"})");
    });
    // The first round saves as "local.png", the second, without a name, as "s 1.png". Both compare
    // against the same remote file.
    for (const std::string name : {"local.png", ""}) {
        SCOPED_TRACE("picture name '" + name + "'");
        CallbackRecorder rec;
        m_screens->downLoadScreenshot(screenshotRequest(m_sn, local(), name), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 20s));
        // waitFor shows that an answer came; this shows that no second one follows it within 100
        // ms.
        EXPECT_TRUE(rec.staysAt(1, 100ms));
        EXPECT_EQ(rec.at(0).code, 0) << rec.at(0).text;
        const std::string target = local() + "/" + (name.empty() ? "s 1.png" : name);
        EXPECT_EQ(
            testsupport::md5OfFile(target), testsupport::md5OfFile(ftpRoot() + "/shots/s 1.png"));
        EXPECT_TRUE(testsupport::sideFilesBelow(local()).empty());
    }
    const auto frames = m_sim->requests();
    // The received frames are not cleared between the rounds, so two rounds with one command each
    // give two.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].what, 23);
    EXPECT_EQ(frames[0].requestAction(), 5);
    const auto payload = nlohmann::json::parse(frames[0].payload);
    EXPECT_EQ(payload["sn"], m_sn);
    EXPECT_EQ(payload["type"], "PNG");
}

TEST_F(FileSteps, ScreenshotFailuresAsATable)
{
    fs::create_directories(ftpRoot() + "/shots");
    testsupport::writeRandomFile(ftpRoot() + "/shots/s.png", 1 << 20, 8);
    const std::string outside = m_dir.path() + "/outside.png";
    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before the link to the file is used.
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, local() + "/link.png");
    struct Row {
        const char* what;
        unsigned short replyCode;
        std::string reply;
        std::string pictureName;
        std::string folder; // "" the test's local folder
        unsigned short code;
        bool asked; // the terminal got the command
    };
    // The last column shows the order of the checks. A bad name from the host is refused before
    // the terminal is asked, while the terminal's own name, the link and the folder are judged
    // after its reply. "/shots/.." has the last part ".." and "/shots/" has an empty one, and
    // neither is a plain name. A libcurl failure n is answered as 2020 + n, so 78, a remote file
    // that does not exist, becomes 2098.
    const std::vector<Row> rows = {
        {"terminal refuses", 1234, "busy", "a.png", "", 1234, true},
        {"reply without a path", 0, R"({"nopath":1})", "a.png", "", 16, true},
        {"host name with ..", 0, R"({"path":"/shots/s.png"})", "../a.png", "", kUnsafe, false},
        {"host name with a folder", 0, R"({"path":"/shots/s.png"})", "sub/a.png", "", kUnsafe,
            false},
        {"terminal name ..", 0, R"({"path":"/shots/.."})", "", "", kUnsafe, true},
        {"terminal path ending in /", 0, R"({"path":"/shots/"})", "", "", kUnsafe, true},
        {"target is a link", 0, R"({"path":"/shots/s.png"})", "link.png", "", kUnsafe, true},
        {"folder missing", 0, R"({"path":"/shots/s.png"})", "a.png", "/no/such/dir", kNoFolder,
            true},
        {"file missing on the terminal", 0, R"({"path":"/shots/none.png"})", "a.png", "", 2020 + 78,
            true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this the frame count checked below would include the commands of earlier rows.
        m_sim->clearReceived();
        // The script keeps a reference to the row, which stays valid because rows lives until the
        // test ends, and each round sets a new script before it sends a request.
        m_sim->setScript([&row](const SimFrame& req) {
            return SimAnswer::reply(req, row.replyCode, row.reply);
        });
        CallbackRecorder rec;
        m_screens->downLoadScreenshot(
            screenshotRequest(m_sn, row.folder.empty() ? local() : row.folder, row.pictureName),
            rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 20s));
        EXPECT_TRUE(rec.staysAt(1, 100ms));
        EXPECT_EQ(rec.at(0).code, row.code) << rec.at(0).text;
        EXPECT_FALSE(rec.at(0).text.empty());
        EXPECT_EQ(m_sim->requests().size(), row.asked ? 1u : 0u);
        // Nothing but the link the test made, and the link's target unchanged.
        EXPECT_EQ(testsupport::filesIn(local()), std::vector<std::string> {"link.png"});
        EXPECT_EQ(testsupport::readWholeFile(outside), "keep");
        // This is where "../a.png", taken relative to the local folder, would have been written.
        EXPECT_FALSE(fs::exists(m_dir.path() + "/a.png"));
    }
}

TEST_F(FileSteps, AnFtpServerThatRefusesOrIsGoneGivesOneAnswerAndNoFile)
{
    fs::create_directories(ftpRoot() + "/shots");
    testsupport::writeRandomFile(ftpRoot() + "/shots/s.png", 1 << 20, 9);
    m_sim->setScript(
        [](const SimFrame& req) { return SimAnswer::reply(req, 0, R"({"path":"/shots/s.png"})"); });
    struct Row {
        const char* what;
        std::function<void()> arrange;
        unsigned short code;
    };
    // The rows build on each other: the second stops the server that the first one started, and
    // its port stays in the store, so the client meets a closed port. The codes are 2087 for
    // libcurl's refused log-in (67) and 2027 for its failed connection (7).
    const std::vector<Row> rows = {
        {"log-in refused",
            [&] {
                m_server->stop();
                startFtp("wrong-password");
            },
            2020 + 67},
        {"no server", [&] { m_server->stop(); }, 2020 + 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrange();
        CallbackRecorder rec;
        m_screens->downLoadScreenshot(screenshotRequest(m_sn, local(), "a.png"), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 20s));
        EXPECT_TRUE(rec.staysAt(1, 100ms));
        EXPECT_EQ(rec.at(0).code, row.code) << rec.at(0).text;
        // The whole folder is checked rather than just "a.png", so a side file left behind also
        // fails the test.
        EXPECT_TRUE(testsupport::filesIn(local()).empty());
    }
}

// The server disappears while the picture is on its way: one answer, and neither the picture
// nor its side file stays.
TEST_F(FileSteps, AServerThatDisappearsMidTransferLeavesNoPartialFile)
{
    fs::create_directories(ftpRoot() + "/shots");
    // At 256 MiB the transfer lasts long enough for the server to be stopped in the middle of it.
    testsupport::writeRandomFile(ftpRoot() + "/shots/big.png", 256 << 20, 10);
    m_sim->setScript([](const SimFrame& req) {
        return SimAnswer::reply(req, 0, R"({"path":"/shots/big.png"})");
    });
    CallbackRecorder rec;
    m_screens->downLoadScreenshot(screenshotRequest(m_sn, local(), "big.png"), rec.callback());
    auto sideFileGrows = [this] {
        for (const std::string& name : testsupport::filesIn(local())) {
            std::error_code error;
            if (SideFile::isSideName(name) && fs::file_size(local() + "/" + name, error) > 0)
                return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The loop also ends on an answer, so a transfer that finished too early fails the assertion
    // below at once instead of using up the 20 seconds.
    while (!sideFileGrows() && rec.count() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms); // polls the side file, the thing awaited
    ASSERT_EQ(rec.count(), 0u) << "the transfer ended before the server could go";
    m_server->stop();
    ASSERT_TRUE(rec.waitFor(1, 30s));
    EXPECT_TRUE(rec.staysAt(1, 100ms));
    EXPECT_NE(rec.at(0).code, 0);
    EXPECT_TRUE(testsupport::filesIn(local()).empty());
}

// filePath is the file on the host, fileName the name it gets on the terminal.
std::string cardRequest(const std::string& sn, const std::string& path, const std::string& name)
{
    return nlohmann::json {{"sn", sn}, {"filePath", path}, {"fileName", name}}.dump();
}

TEST_F(FileSteps, ACardFileIsUploadedBeforeTheClosingCommand)
{
    const std::string card = m_dir.file("card.rcfg");
    testsupport::writeRandomFile(card, 2 << 20, 11);
    // Starts as false, so the check at the end also fails when no closing command arrives. It is
    // atomic because the simulator's script sets it and the test reads it.
    std::atomic<bool> wholeAtClose {false};
    const std::string uploaded = ftpRoot() + "/cards/rcv.rcfg";
    m_sim->setScript([&](const SimFrame& req) {
        // Action 5 is the folder query here, and the script takes any other request for the
        // closing command.
        if (req.requestAction() == 5)
            return SimAnswer::reply(req, 0, R"({"uri":"/cards"})");
        // Looks at the terminal's folder at the moment the closing command arrives. Checking only
        // after the answer would also pass if the upload had finished after that command.
        wholeAtClose = fs::exists(uploaded) && fs::file_size(uploaded) == fs::file_size(card);
        return SimAnswer::reply(req, 0, R"({"applied":true})");
    });
    CallbackRecorder rec;
    m_cards->SetRecvCardFile(cardRequest(m_sn, card, "rcv.rcfg"), rec.callback());
    ASSERT_TRUE(rec.waitFor(1, 20s));
    EXPECT_TRUE(rec.staysAt(1, 100ms));
    EXPECT_EQ(rec.at(0).code, 0) << rec.at(0).text;
    // The host receives the reply to the closing command, not the text of the upload.
    EXPECT_EQ(rec.at(0).text, R"({"applied":true})");
    EXPECT_TRUE(wholeAtClose);
    EXPECT_EQ(testsupport::md5OfFile(uploaded), testsupport::md5OfFile(card));
    const auto frames = m_sim->requests();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].what, 27);
    EXPECT_EQ(frames[0].requestType(), 4);
    EXPECT_EQ(frames[0].requestAction(), 5);
    EXPECT_EQ(frames[0].payload, "");
    EXPECT_EQ(frames[1].what, 27);
    EXPECT_EQ(frames[1].requestType(), 4);
    EXPECT_EQ(frames[1].requestAction(), 4);
    EXPECT_EQ(frames[1].payload, R"({"fileName":"rcv.rcfg"})");
}

TEST_F(FileSteps, CardFileFailuresStopBeforeTheClosingCommand)
{
    const std::string card = m_dir.file("card.rcfg");
    testsupport::writeRandomFile(card, 64 << 10, 12);
    struct Row {
        const char* what;
        unsigned short folderCode;
        std::string folderReply;
        std::string filePath;
        std::string fileName;
        unsigned short code;
        std::size_t frames;
    };
    // One frame means that only the folder query went out; none means that the name was refused
    // before anything was sent. An empty "uri" counts as a missing folder, whereas a reply that is
    // not JSON gives 16, as a screenshot reply without a path does.
    const std::vector<Row> rows = {
        {"folder query refused", 77, "no", card, "a.rcfg", 77, 1},
        {"reply names no folder", 0, R"({"uri":""})", card, "a.rcfg", kNoFolder, 1},
        {"reply not readable", 0, "folder", card, "a.rcfg", 16, 1},
        {"local file missing", 0, R"({"uri":"/cards"})", m_dir.file("none"), "a.rcfg", 2105, 1},
        {"name with ..", 0, R"({"uri":"/cards"})", card, "../a.rcfg", kUnsafe, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_sim->clearReceived();
        // Each request of a row gets the same reply, so a closing command sent by mistake would be
        // answered too and show up as a second frame.
        m_sim->setScript([&row](const SimFrame& req) {
            return SimAnswer::reply(req, row.folderCode, row.folderReply);
        });
        CallbackRecorder rec;
        m_cards->SetRecvCardFile(cardRequest(m_sn, row.filePath, row.fileName), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 20s));
        EXPECT_TRUE(rec.staysAt(1, 100ms));
        EXPECT_EQ(rec.at(0).code, row.code) << rec.at(0).text;
        EXPECT_EQ(m_sim->requests().size(), row.frames);
        EXPECT_FALSE(fs::exists(m_dir.path() + "/a.rcfg"));
    }
}

TEST_F(FileSteps, DownLoadFilesReportsEachFileAndTheLastFailure)
{
    fs::create_directories(ftpRoot() + "/logs");
    testsupport::writeRandomFile(ftpRoot() + "/logs/a.log", 100 << 10, 13);
    testsupport::writeRandomFile(ftpRoot() + "/logs/c.log", 10 << 10, 14);
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
    // this maps remote paths to local names. "/logs/c.log" and "logs/c.log" name the same remote
    // file but are separate keys, each with a result of its own. The first sorts ahead of the
    // others because '/' comes before 'l'.
    const std::string request
        = nlohmann::json {{"sn", m_sn}, {"downLoadDirectoryPath", local()}, {"fileType", "log"},
            {"remotePathsAndFileNames",
                {{"logs/a.log", "first.log"}, {"logs/b.log", "second.log"},
                    {"/logs/c.log", "../third.log"}, {"logs/c.log", "fourth.log"}}}}
              .dump();
    CallbackRecorder rec;
    m_assist->downLoadFiles(request, rec.callback());
    ASSERT_EQ(rec.count(), 1u) << "answered before it returned";
    const auto result = nlohmann::json::parse(rec.at(0).text);
    // Key order ("/logs/c.log" first); the last failure is the missing file.
    EXPECT_EQ(rec.at(0).code, 2020 + 78);
    const nlohmann::json expected = {{"data",
        {{{"path", "/logs/c.log"}, {"isDownloadSuccess", false}},
            {{"path", "logs/a.log"}, {"isDownloadSuccess", true}},
            {{"path", "logs/b.log"}, {"isDownloadSuccess", false}},
            {{"path", "logs/c.log"}, {"isDownloadSuccess", true}}}}};
    EXPECT_EQ(result, expected);
    EXPECT_EQ(testsupport::md5OfFile(local() + "/first.log"),
        testsupport::md5OfFile(ftpRoot() + "/logs/a.log"));
    // The exact list also shows that the missing "second.log" left neither an empty file nor a
    // side file.
    EXPECT_EQ(
        testsupport::filesIn(local()), (std::vector<std::string> {"first.log", "fourth.log"}));
    EXPECT_FALSE(fs::exists(m_dir.path() + "/third.log"));
}

// The host's disk fills while a picture or a listed file arrives: a host process that may
// write files only up to 256 KiB (RLIMIT_FSIZE, SIGXFSZ ignored as such a host must), in a
// child process since the limit is per process. One answer with the write failure, nothing
// under the target's name and no side file; a file that fits still arrives.
class FileStepsOnAFullHostDisk : public FileSteps {
protected:
    // A forked process has only the thread that forked it, so a requester or simulator made here
    // would be without its threads in the child.
    void SetUp() override { prepare(); } // the SDK's parts are made in the child
};

TEST_F(FileStepsOnAFullHostDisk, DownloadsGiveOneAnswerAndLeaveNoPartialFile)
{
    fs::create_directories(ftpRoot() + "/shots");
    // 1 MiB is above the 256 KiB limit and the 16 KiB file below it. The limit holds for each file
    // by itself, not for their sum, so the small file still fits after the big one has failed.
    testsupport::writeRandomFile(ftpRoot() + "/shots/big.png", 1 << 20, 31);
    testsupport::writeRandomFile(ftpRoot() + "/shots/small.png", 16 << 10, 32);
    const unsigned short writeFailed = 2020 + 23;
    const testsupport::ChildResult child = testsupport::runChild([&] {
        makeParts();
        // An assertion that fails in makeParts returns only from there; without this check the
        // code below would use parts that were never made.
        if (::testing::Test::HasFatalFailure())
            return;
        // Must come before the limit is used: by default the signal ends the process, but when it
        // is ignored the write fails with an error that the download can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Sets the soft and the hard limit to 262144 bytes. The FTP server was started earlier by
        // the parent, so the limit does not reach it.
        rlimit limit {256 << 10, 256 << 10};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

        m_sim->setScript([](const SimFrame& req) {
            return SimAnswer::reply(req, 0, R"({"path":"/shots/big.png"})");
        });
        CallbackRecorder shot;
        m_screens->downLoadScreenshot(
            screenshotRequest(m_sn, local(), "shot.png"), shot.callback());
        EXPECT_TRUE(shot.waitFor(1, 20s));
        EXPECT_TRUE(shot.staysAt(1, 100ms));
        // The checks above do not end the body when they fail, so that dropParts is still reached;
        // reading the first answer therefore needs this guard.
        if (shot.count() > 0) {
            EXPECT_EQ(shot.at(0).code, writeFailed) << shot.at(0).text;
            EXPECT_FALSE(shot.at(0).text.empty());
        }

        const std::string request
            = nlohmann::json {{"sn", m_sn}, {"downLoadDirectoryPath", local()}, {"fileType", "png"},
                {"remotePathsAndFileNames",
                    {{"shots/big.png", "big.png"}, {"shots/small.png", "small.png"}}}}
                  .dump();
        CallbackRecorder files;
        m_assist->downLoadFiles(request, files.callback());
        EXPECT_EQ(files.count(), 1u);
        if (files.count() > 0) {
            // The big file fails first, and the small one's success afterwards does not clear its
            // code.
            EXPECT_EQ(files.at(0).code, writeFailed) << files.at(0).text;
            const nlohmann::json expected = {{"data",
                {{{"path", "shots/big.png"}, {"isDownloadSuccess", false}},
                    {{"path", "shots/small.png"}, {"isDownloadSuccess", true}}}}};
            EXPECT_EQ(nlohmann::json::parse(files.at(0).text), expected);
        }
        // TearDown belongs to the parent, whose pointers are empty, so the child has to take down
        // its own parts.
        dropParts();
    });
    EXPECT_TRUE(child.exited) << "the child died of signal " << child.signal;
    EXPECT_EQ(child.exitCode, 0);
    // The parent can check this because both processes share the folder on disk. The exact list
    // rules out "shot.png", "big.png" and any side file.
    EXPECT_EQ(testsupport::filesIn(local()), std::vector<std::string> {"small.png"});
    EXPECT_EQ(testsupport::md5OfFile(local() + "/small.png"),
        testsupport::md5OfFile(ftpRoot() + "/shots/small.png"));
}

// The terminal's disk fills during the card-file upload: its FTP server stores what fits and
// answers the upload with 452 or 552. One answer, no closing command, and nothing of the file
// left under its name on the terminal.
TEST_F(FileSteps, ACardFileUploadOntoAFullTerminalDiskGivesOneAnswer)
{
    const std::string card = m_dir.file("card.rcfg");
    // Twice the 4 KiB the server's disk is given below, so the upload begins to write and then
    // breaks off.
    testsupport::writeRandomFile(card, 8 << 10, 33);
    m_sim->setScript([](const SimFrame& req) {
        if (req.requestAction() == 5)
            return SimAnswer::reply(req, 0, R"({"uri":"/cards"})");
        // The closing command would succeed if it were sent, so a module that ignored the failed
        // upload would answer 0 here.
        return SimAnswer::reply(req, 0, R"({"applied":true})");
    });
    // libcurl reads 552 as the remote disk full, 452 as an upload the server did not confirm.
    struct Row {
        int reply;
        std::string line; // in the server's log
        unsigned short code;
    };
    const std::vector<Row> rows = {{452, "Insufficient storage space", 2020 + 18},
        {552, "Exceeded storage allocation", 2020 + 70}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        m_server->stop();
        // Clears what the previous row may have left, so that each row starts with an empty disk.
        fs::remove_all(ftpRoot() + "/cards");
        m_server->setDiskCapacity(4 << 10, row.reply);
        ASSERT_TRUE(m_server->start());
        storeFtpPort(m_server->port());
        m_sim->clearReceived();
        CallbackRecorder rec;
        m_cards->SetRecvCardFile(cardRequest(m_sn, card, "rcv.rcfg"), rec.callback());
        ASSERT_TRUE(rec.waitFor(1, 20s));
        EXPECT_TRUE(rec.staysAt(1, 100ms));
        EXPECT_EQ(rec.at(0).code, row.code) << rec.at(0).text;
        EXPECT_FALSE(rec.at(0).text.empty());
        const auto frames = m_sim->requests();
        ASSERT_EQ(frames.size(), 1u) << "the closing command was sent";
        EXPECT_EQ(frames[0].requestAction(), 5);
        // Part of the file had been stored under this name. An upload that fails after it began
        // writing is followed by a removal of the remote file, as in TerminalFiles::uploadWith.
        EXPECT_FALSE(fs::exists(ftpRoot() + "/cards/rcv.rcfg"));
        // Ties the failure to the full disk: without this line in the log the upload could have
        // failed for another reason.
        EXPECT_NE(testsupport::readWholeFile(m_server->logFile()).find(row.line), std::string::npos)
            << "the server did not refuse the upload";
    }
}

} // namespace

// A terminal whose FTP data connections never come up, or that stops after half the picture,
// answers the screenshot within the FTP bound, once, and no picture stands under its name.
TEST_F(FileSteps, AStalledScreenshotEndsWithinTheFtpBound)
{
    const testsupport::SmallFtpBounds bounds; // 1000 ms to connect or accept, 1500 ms of stall
    // Goes both to the file and to stallCases, so that the point where the server stalls fits the
    // picture's real size.
    const std::size_t size = 16u << 20;
    fs::create_directories(ftpRoot() + "/shots");
    testsupport::writeRandomFile(ftpRoot() + "/shots/big.png", size, 8);
    m_sim->setScript([](const SimFrame& req) {
        return SimAnswer::reply(req, 0, R"({"path":"/shots/big.png"})");
    });
    for (const testsupport::FtpStallCase& row : bounds.stallCases(size)) {
        SCOPED_TRACE(row.name);
        bounds.useFor(row.noData);
        // Built by hand instead of through startFtp because the stall settings have to be made
        // before the server starts; its port must then be stored here as well.
        m_server = std::make_unique<testsupport::FtpTestServer>(ftpRoot(), passwordFor(m_sn));
        m_server->setNoData(row.noData);
        m_server->setStallAfter(row.stallAfter);
        ASSERT_TRUE(m_server->start());
        storeFtpPort(m_server->port());
        CallbackRecorder rec;
        auto start = std::chrono::steady_clock::now();
        m_screens->downLoadScreenshot(screenshotRequest(m_sn, local(), "shot.png"), rec.callback());
        // A stall's bound runs from the moment the server stops moving bytes.
        if (row.stallAfter >= 0) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return m_server->stalled(); }, 30s));
            start = std::chrono::steady_clock::now();
        }
        ASSERT_TRUE(rec.waitFor(1, 30s));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, row.bound + testsupport::SmallFtpBounds::slack)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_TRUE(rec.staysAt(1, 500ms));
        // Both kinds of row must end with the same code, whether the data connection never came up
        // or the bytes stopped coming.
        EXPECT_EQ(rec.at(0).code, ERR_CURL_OPERATION_TIMEDOUT) << rec.at(0).text;
        EXPECT_FALSE(fs::exists(local() + "/shot.png"));
        EXPECT_FALSE(fs::exists(local() + "/shot.png.part"));
    }
}
