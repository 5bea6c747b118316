// Program transfer against a real FTP server (pyftpdlib, the terminal's storage, logged in with
// the terminal's FTP credentials) and the terminal simulator answering 30/3/9 and 30/3/13, with
// program folders written by the program editor.
#include "callbackrecorder.h"
#include "forgedpeertext.h"
#include "ftptestserver.h"
#include "sdktestenvironment.h"
#include "simulatorlink.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "transferterminal.h"
#include "waituntil.h"
#include "watchdog.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "ownthreads/faultpoint.h"
#include "playfont/playfont.h"
#include "programeditor/programeditor.h"
#include "programeditor/programtransfer.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"
#include "transferpath/transferpath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <set>
#include <signal.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using json = nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;
using testsupport::SimAnswer;
using testsupport::SimFrame;
namespace fs = std::filesystem;

namespace {

// Drives transfers from the request to the final answer against peers on the loopback address, and
// checks the answers, the command frames and the files that land on the server. The fixture gives
// each test a server folder, a logged-in simulator and a program folder; the simulator's replies
// decide which folders or refusals a run meets, and the server's settings decide how its uploads
// are slowed, held or broken. A run may report progress with code 65362 many times, and the tests
// take any other code as its final answer. Server settings are made first and startServer is
// called after them. Since callbacks arrive on other threads, order and silence are checked with
// recorded times and quiet periods.
testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("transfer.log");

// The store and the terminal states are kept by serial number and outlive a single test, so each
// fixture takes a new one. In process 4711 the third serial is TRANSFER4711N3; the process ID
// keeps programs running side by side apart.
std::string uniqueSn()
{
    static std::atomic<int> n {0};
    return "TRANSFER" + std::to_string(::getpid()) + "N" + std::to_string(++n);
}

DataManager& store()
{
    return DataManager::getInstance();
}

// The files under a folder, relative names to MD5.
std::map<std::string, std::string> treeOf(const std::string& root)
{
    std::map<std::string, std::string> files;
    // A root that does not exist gives an empty map, so "nothing arrived" looks the same whether
    // or not the folder was made. Empty subfolders leave no entry either.
    if (!fs::exists(root))
        return files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = testsupport::md5OfFile(e.path());
    return files;
}

// Meant for 65362 answers: their text is a JSON object, while a final text such as "Success" would
// make the parse throw.
json progressOf(const RecordedAnswer& a)
{
    return json::parse(a.text);
}

// Members are destroyed in reverse order, so the temporary folder, declared first, outlasts
// everything that works in it. The path members are initialised from it and must stay below it.
class ProgramTransferTest : public ::testing::Test {
protected:
    // The serial comes first because the server's password, the stored address and the log-in all
    // depend on it. The requester must exist before the editor, which is built on a reference to
    // it, and the editor before the program folder it writes.
    void SetUp() override
    {
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        m_sn = uniqueSn();
        fs::create_directories(m_ftpRoot);
        fs::create_directories(m_media);
        m_server = std::make_unique<testsupport::FtpTestServer>(
            m_ftpRoot, TarsicCommon().getFtpPassword(m_sn));
        startServer(0);
        store().setStringWithSN(m_sn, TarsicFieldName::ip, "127.0.0.1");

        m_requester = testsupport::loopbackRequester(m_sim.port());
        m_editor = std::make_unique<ProgramEditor>(*m_requester, store(), m_ftp);
        ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn));
        m_sim.setScript([this](const SimFrame& req) { return answer(req); });
        LayoutTemplates::setSystemTplInfo(store(), LayoutTemplates::defaultDocument());
        makeProgramFolder();
    }

    // The editor goes before the requester it was built on. A test may have released the editor
    // already; resetting an empty pointer does nothing.
    void TearDown() override
    {
        m_editor.reset();
        m_requester.reset();
    }

    // Restarts the server with an upload rate in bytes a second, 0 for full speed, and stores its
    // port again so that the next run connects to the restarted one. A failed ASSERT here leaves
    // just this method, so a caller that must not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
    void startServer(int rate)
    {
        m_server->stop();
        m_server->setRateLimit(rate);
        ASSERT_TRUE(m_server->start());
        store().setIntWithSN(m_sn, TarsicFieldName::ftpPort, m_server->port());
    }

    // The terminal: 30/3/9 names the folders, 30/3/13 confirms.
    SimAnswer answer(const SimFrame& req)
    {
        // The request type is not looked at here; the tests that care check it on the recorded
        // frames. Without a reply the run has to end by its own time-out.
        if (req.what == 30 && req.requestAction() == 9) {
            if (m_silent)
                return SimAnswer::none();
            return SimAnswer::reply(req, 0, m_folderReply);
        }
        // Withholding this reply alone lets a run upload everything and then wait at its very last
        // step.
        if (req.what == 30 && req.requestAction() == 13) {
            if (m_silentConfirm)
                return SimAnswer::none();
            return SimAnswer::reply(req, 0, "{}");
        }
        // The font commands: 51/1/5 lists the terminal's fonts, 51/0/5 names the font folder,
        // 51/2/8 registers uploaded fonts.
        if (req.what == 51 && req.requestType() == 1)
            return SimAnswer::reply(req, 0,
                m_terminalHasFonts ? R"({"supportFonts":[{"name":"A","src":"a"}]})"
                                   : R"({"supportFonts":[]})");
        if (req.what == 51 && req.requestType() == 0)
            return SimAnswer::reply(req, 0, R"({"fontPath":"/system/fonts"})");
        // Another action of type 2 falls through to the general reply below, so its text would not
        // contain the "registered" mark the font test looks for.
        if (req.what == 51 && req.requestType() == 2 && req.requestAction() == 8)
            return SimAnswer::reply(req, 0, R"({"registered":true})");
        // Whatever else is asked gets code 0 and an empty object, so commands a test does not care
        // about do not hold it up.
        return SimAnswer::reply(req, 0, "{}");
    }

    static std::string folders(const json& directories, const std::string& media = "sdcard/media")
    {
        return transfertest::folders(directories, media);
    }

    void makeProgramFolder()
    {
        m_programID = transfertest::makeProgramFolder(*m_editor, m_out);
        ASSERT_GE(m_programID, 0);
        m_programPath = m_out + "/program" + std::to_string(m_programID);
        // The expected server trees are built from this folder; were it empty, the comparisons
        // would pass without any program file having been sent.
        ASSERT_FALSE(treeOf(m_programPath).empty());
        testsupport::writeRandomFile(m_icon, 3000, 7);
    }

    // Each clip is written with a different last argument, so clips of equal size still differ in
    // content and therefore in the MD5 name they get on the terminal. The same sizes requested
    // again rewrite the same paths.
    std::vector<std::string> mediaFiles(std::vector<std::size_t> sizes)
    {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string path = m_media + "/clip" + std::to_string(i) + ".mp4";
            testsupport::writeRandomFile(path, sizes[i], static_cast<unsigned>(i + 1));
            paths.push_back(path);
        }
        return paths;
    }

    std::string request(const std::vector<std::string>& media)
    {
        // Starts as an object, because a default json value is null and would be sent as null when
        // there are no media. Each path is a key with an empty string as its value.
        json medias = json::object();
        for (const std::string& m : media)
            medias[m] = "";
        return json {{"sn", m_sn}, {"programName", "p"}, {"deviceIdentifier", "dev"},
            {"iconPath", m_icon}, {"iconName", "icon.png"},
            {"sendProgramFilePaths", {{"programPath", m_programPath}, {"mediasPath", medias}}}}
            .dump();
    }

    // Starts a transfer and waits for its final answer (any code but 65362).
    std::vector<RecordedAnswer> transfer(const std::string& json, std::chrono::seconds limit = 30s)
    {
        CallbackRecorder rec;
        m_editor->startTransferProgram(json, rec.callback());
        // The result is not checked here: after a time-out the returned list holds no final
        // answer, and the caller's check for exactly one fails.
        waitFinal(rec, limit);
        return rec.all();
    }

    // Walks the answers in the order they came: n is the number to wait for, and the answer looked
    // at has index n - 1. Two reports followed by a final answer end the loop at n = 3 with at(2).
    // Every wait gets just the time left, so the limit covers the whole run however many reports
    // it makes.
    static bool waitFinal(const CallbackRecorder& rec, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (std::size_t n = 1; std::chrono::steady_clock::now() < end; ++n) {
            if (!rec.waitFor(n,
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())))
                return false;
            if (rec.at(n - 1).code != 65362)
                return true;
        }
        return false;
    }

    // Returns all final answers rather than the first, so that a run answering twice is caught by
    // the callers' check for size 1.
    static std::vector<RecordedAnswer> finals(const std::vector<RecordedAnswer>& all)
    {
        std::vector<RecordedAnswer> out;
        for (const RecordedAnswer& a : all)
            if (a.code != 65362)
                out.push_back(a);
        return out;
    }

    // The terminal names a medium by the MD5 of its content. The fixed ending fits because
    // mediaFiles gives every clip that extension.
    std::string mediaName(const std::string& path) { return testsupport::md5OfFile(path) + ".mp4"; }

    // Holds the frames since the simulator was made, not those of one run. Tests that loop over
    // several runs therefore take the count beforehand and compare the growth.
    std::vector<SimFrame> transferFrames() { return m_sim.requestsOf(30); }

    testsupport::TempDir m_dir;
    std::string m_ftpRoot = m_dir.file("ftp");
    std::string m_media = m_dir.file("media");
    std::string m_out = m_dir.file("out");
    std::string m_icon = m_dir.file("thumb.png");
    std::string m_sn;
    std::int64_t m_programID = 0;
    std::string m_programPath;
    // Changed between runs, when no folder request is pending. This string and the flags below are
    // declared before the simulator, whose script reads them, so they are destroyed after it.
    std::string m_folderReply = transfertest::folders();
    std::atomic<bool> m_silent {false};
    std::atomic<bool> m_silentConfirm {false};
    std::atomic<bool> m_terminalHasFonts {true};
    std::unique_ptr<testsupport::FtpTestServer> m_server;
    // Listens on port 0, which lets the system choose a free one; SetUp reads the chosen port back
    // for the requester.
    testsupport::TerminalSimulator m_sim {{"127.0.0.1", 0}};
    FtpClient m_ftp;
    std::unique_ptr<TarsicRequester> m_requester;
    std::unique_ptr<ProgramEditor> m_editor;
};

TEST_F(ProgramTransferTest, SendsEveryFileByteIdenticalReportsProgressAndConfirmsLast)
{
    const std::vector<std::string> media = mediaFiles({300000, 1000, 2500000});
    const std::vector<RecordedAnswer> all = transfer(request(media));
    const std::vector<RecordedAnswer> last = finals(all);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].code, 0) << last[0].text;
    EXPECT_EQ(last[0].text, "Success");
    EXPECT_EQ(all.back().code, 0); // nothing after the final answer

    // Program files and icon in the upload folder, media under their MD5 names.
    std::map<std::string, std::string> expected;
    for (const auto& f : treeOf(m_programPath))
        expected["sdcard/program/p1/" + f.first] = f.second;
    expected["sdcard/program/p1/icon.png"] = testsupport::md5OfFile(m_icon);
    for (const std::string& m : media)
        expected["sdcard/media/" + mediaName(m)] = testsupport::md5OfFile(m);
    // Comparing whole trees finds a missing, a damaged and an unexpected file in one step,
    // including leftovers under temporary names.
    EXPECT_EQ(treeOf(m_ftpRoot), expected);

    // Progress rises to the total.
    const std::int64_t total = 300000 + 1000 + 2500000;
    // The total is 2801000 bytes, the media alone: the program files and the icon are sent but not
    // counted.
    std::int64_t previous = 0;
    std::size_t reports = 0;
    for (const RecordedAnswer& a : all) {
        if (a.code != 65362)
            continue;
        ++reports;
        const json p = progressOf(a);
        EXPECT_EQ(p["m_totalBytes"], total);
        // Equal neighbours are allowed, since two reports may be made without new bytes between
        // them; a step backwards is not.
        EXPECT_GE(p["m_curBytes"].get<std::int64_t>(), previous);
        previous = p["m_curBytes"].get<std::int64_t>();
    }
    EXPECT_GE(reports, 1u);
    // The last report must reach the full total. The final answer cannot stand in for it, as it
    // carries no byte count.
    EXPECT_EQ(previous, total);

    // 30/3/9 with the description, 30/3/13 last with the confirmation.
    const std::vector<SimFrame> frames = transferFrames();
    // Exactly one question and one confirmation, so the order of the two is settled by their
    // index.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].requestType(), 3);
    EXPECT_EQ(frames[0].requestAction(), 9);
    const json ask = json::parse(frames[0].payload);
    EXPECT_EQ(ask["totalSize"], total);
    EXPECT_EQ(ask["deviceIdentifier"], "dev");
    EXPECT_EQ(ask["type"], "DEFAULT");
    EXPECT_EQ(ask["solutions"]["name"], "p");
    const std::string planMd5 = TarsicCommon().getStringMD5(
        store().getStringFromProgramID(m_programID, TarsicFieldName::PLAN));
    // The identifier begins with the 32 hex digits of the stored plan's MD5. It may go on after
    // them, so just this prefix is compared.
    EXPECT_EQ(ask["solutions"]["identifier"].get<std::string>().substr(0, 32), planMd5);
    EXPECT_EQ(frames[1].requestType(), 3);
    EXPECT_EQ(frames[1].requestAction(), 13);
    const json confirm = json::parse(frames[1].payload);
    EXPECT_EQ(confirm["playImmediately"], true);
    EXPECT_EQ(confirm["confirmedInfos"]["planListUrl"], "sdcard/program/p1/planlist.json");
    EXPECT_EQ(confirm["confirmedInfos"]["thumbnailUrl"], "sdcard/program/p1/icon.png");
    EXPECT_EQ(confirm["confirmedInfos"]["name"], "p");
    // The confirmation must repeat the identifier from the question, which ties the two commands
    // to the same program.
    EXPECT_EQ(confirm["confirmedInfos"]["identifier"], ask["solutions"]["identifier"]);
    EXPECT_EQ(confirm["confirmedInfos"]["isSupportMd5Checkout"], false);
}

TEST_F(ProgramTransferTest, ARepeatSendsNoMediaAgainOnlyTheProgramFilesAndIcon)
{
    const std::vector<std::string> media = mediaFiles({200000, 4000});
    ASSERT_EQ(finals(transfer(request(media))).at(0).code, 0);
    // Mark the media on the server: a new upload would replace the mark.
    for (const std::string& m : media) {
        const std::string there = m_ftpRoot + "/sdcard/media/" + mediaName(m);
        ASSERT_TRUE(fs::exists(there));
        // The modification time is the mark: a new upload would set it to the present.
        fs::last_write_time(there, fs::file_time_type::clock::now() - 1000h);
    }
    const auto iconBefore = fs::last_write_time(m_ftpRoot + "/sdcard/program/p1/icon.png");
    // The icon is set back as well, so that a fresh time afterwards proves a second upload and not
    // merely a recent first one.
    fs::last_write_time(m_ftpRoot + "/sdcard/program/p1/icon.png", iconBefore - 1000h);
    const std::vector<RecordedAnswer> again = transfer(request(media));
    ASSERT_EQ(finals(again).at(0).code, 0);
    for (const std::string& m : media) {
        const auto age = fs::file_time_type::clock::now()
            - fs::last_write_time(m_ftpRoot + "/sdcard/media/" + mediaName(m));
        // An untouched file is about 1000 hours old and one uploaded again is about 0, so any
        // bound well between them works.
        EXPECT_GT(age, 900h) << m;
    }
    const auto iconAge = fs::file_time_type::clock::now()
        - fs::last_write_time(m_ftpRoot + "/sdcard/program/p1/icon.png");
    EXPECT_LT(iconAge, 1h);
}

TEST_F(ProgramTransferTest, AMissingIconIsLoggedAndTheTransferStillCompletes)
{
    const std::vector<std::string> media = mediaFiles({5000});
    json missingIcon = json::parse(request(media));
    const std::string gone = m_dir.file("gone.png");
    missingIcon["iconPath"] = gone;
    const std::vector<RecordedAnswer> last = finals(transfer(missingIcon.dump()));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].code, 0) << last[0].text;

    std::map<std::string, std::string> expected;
    for (const auto& f : treeOf(m_programPath))
        expected["sdcard/program/p1/" + f.first] = f.second;
    expected["sdcard/media/" + mediaName(media[0])] = testsupport::md5OfFile(media[0]);
    // The expected tree has no icon entry, so an empty icon file left on the server would fail
    // here too.
    EXPECT_EQ(treeOf(m_ftpRoot), expected);
    EXPECT_EQ(transferFrames().size(), 2u); // asked and confirmed
    // The path lies in this test's own temporary folder, so a line logged by another test does not
    // match.
    EXPECT_NE(g_env.logText().find("ProgramEditor::transfer icon " + gone + " failed"),
        std::string::npos);
}

// The terminal's folder reply is the peer's text: a refused folder naming escape sequences and
// a forged log line reaches the log escaped, inside the line that refuses it.
TEST_F(ProgramTransferTest, AFolderReplysTextReachesTheLogEscaped)
{
    const std::vector<std::string> media = mediaFiles({5000});
    // One GiB free for a medium of 5000 bytes: the refusal then comes from the folder text and not
    // from a lack of room.
    const json sd = json::array({{{"directoryUrl", "sd"}, {"availableSize", 1 << 30}}});
    json forgedUpload = json::parse(folders(sd));
    forgedUpload["appliedInfos"]["uploadUrl"] = testsupport::forgedPeerText();
    const struct {
        const char* name;
        std::string reply;
        std::string shown; // the reply's text is JSON: its control bytes come as JSON escapes
    } replies[] = {
        {"media folder", folders(sd, testsupport::forgedPeerText()),
            "media folder " + testsupport::forgedPeerTextEscaped() + " refused"},
        {"upload folder", forgedUpload.dump(),
            R"(PLAIN-PEER\u001b[2J\u0007\xc2\x9b2J\r\n[2026-01-01 00:00:00.000] [error] forged)"},
    };
    for (const auto& c : replies) {
        SCOPED_TRACE(c.name);
        m_folderReply = c.reply;
        const std::vector<RecordedAnswer> last = finals(transfer(request(media)));
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].code, 65379) << last[0].text;
        EXPECT_TRUE(testsupport::holdsForgedTextEscaped(g_env.logText(), c.shown));
    }
}

TEST_F(ProgramTransferTest, ATransfersFontModuleUploadsWithThatTransfersClient)
{
    // A stop makes the record with its font module, which has no client of the terminal yet.
    CallbackRecorder stopped;
    m_editor->stopProgramTransfer(
        json {{"sn", m_sn}, {"programName", "p"}}.dump(), stopped.callback());
    // A stop is answered even when the terminal has no transfer running.
    ASSERT_EQ(stopped.count(), 1u);
    const std::shared_ptr<ProgramEditorPrivate> state = m_editor->transferState(m_sn);
    ASSERT_TRUE(state->m_playFont);
    EXPECT_EQ(state->m_playFont->ftpClient(), nullptr);

    ASSERT_EQ(finals(transfer(request({}))).at(0).code, 0);
    // The run used the record the stop had made instead of a second one, so the pointer held here
    // shows what the run set in it.
    EXPECT_EQ(m_editor->transferState(m_sn), state);
    EXPECT_EQ(state->m_playFont->ftpClient().get(), &state->ftpClient());
    // Each terminal's module holds its own terminal's client.
    const std::shared_ptr<ProgramEditorPrivate> other = m_editor->transferState(uniqueSn(), true);
    // The second argument true asks for a record where there is none yet. This one has its client
    // set although no transfer has run for that terminal.
    EXPECT_EQ(other->m_playFont->ftpClient().get(), &other->ftpClient());
    EXPECT_NE(&other->ftpClient(), &state->ftpClient());

    // The font step of a transfer request, with the record's module.
    const std::string fonts = m_dir.file("fonts");
    fs::create_directories(fonts);
    // An unusual size, so that the byte count at the end of the test can be recognised as this
    // font's.
    testsupport::writeRandomFile(fonts + "/a.ttf", 54321, 9);
    json withFonts = json::parse(request({}));
    withFonts["localFontPath"] = fonts;
    withFonts["fonts"] = {{{"name", "A"}, {"style", {"regular"}}, {"file", {"a.ttf"}}}};
    json noFonts = json::parse(request({}));
    noFonts["fonts"] = json::array();
    struct Case {
        const char* name;
        json request;
        bool terminalHasFonts;
        // In an installation the types come in the order 1, 0, 2: list the fonts, ask for the
        // folder, register. When the terminal lists none, the step ends after the first and still
        // succeeds.
        std::vector<int> commands; // sub-commands of the 51 frames sent
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"no fonts", noFonts, true, {}, "Success"},
        {"terminal lists none", withFonts, false, {1}, "Success"},
        {"installed", withFonts, true, {1, 0, 2}, R"({"registered":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_terminalHasFonts = c.terminalHasFonts;
        // The simulator keeps the frames of earlier rows, so this row's commands start at this
        // index.
        const std::size_t before = m_sim.requestsOf(51).size();
        ns::StartTransferProgram transfer;
        ns::from_json(c.request, transfer);
        CallbackRecorder rec;
        // Called directly, not through a transfer, so the answers recorded here belong to the font
        // step alone.
        m_editor->fontManger(transfer, rec.callback(), state->m_playFont);
        ASSERT_TRUE(waitFinal(rec, 15s));
        EXPECT_EQ(rec.all().back().code, 0);
        EXPECT_EQ(rec.all().back().text, c.answer);
        std::vector<int> commands;
        const std::vector<SimFrame> frames = m_sim.requestsOf(51);
        for (std::size_t i = before; i < frames.size(); ++i)
            commands.push_back(frames[i].requestType());
        EXPECT_EQ(commands, c.commands);
        EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    }
    EXPECT_EQ(testsupport::md5OfFile(m_ftpRoot + "/system/fonts/a.ttf"),
        testsupport::md5OfFile(fonts + "/a.ttf"));
    // The font went through the terminal's pooled client.
    EXPECT_EQ(state->ftpClient().getUploadProgress().m_curBytes, 54321);
}

// The storage check: which folder the media go to, or which refusal.
TEST(ProgramTransferStorage, ChoosesTheMediaFolderOrRefuses)
{
    auto dir = [](const std::string& url, std::int64_t available) {
        ns::DirectoryInfos d;
        d.directoryUrl = url;
        d.availableSize = available;
        return d;
    };
    // A code of 0 comes with the chosen folder; a refusal comes with an empty one.
    struct Case {
        const char* name;
        std::int64_t total;
        std::vector<ns::DirectoryInfos> dirs;
        unsigned short code;
        std::string folder;
    };
    const std::int64_t mib = 1 << 20;
    // Equals 5368709120, which does not fit in 32 bits: cut down to 32 it would read as 1 GiB, and
    // the rows using it would choose differently.
    const std::int64_t big = 5LL << 30; // over 4 GiB
    // T is the total and A the first folder's free space. While A is above 0 and T at most A, the
    // media folder is used. Otherwise a lone folder or A = 0 gives 65367, and A up to 10 MiB gives
    // 65368. Beyond that a later folder is taken if it has more than T: with T at 20 MiB and A at
    // 11, a second folder of 21 MiB is chosen, and one of exactly 20 gives 65368.
    const std::vector<Case> cases = {
        {"no folders: the media folder", 100, {}, 0, "media"},
        {"A = 0", 0, {dir("sd", 0)}, 65367, ""},
        {"A = 0 with room elsewhere", 10, {dir("sd", 0), dir("usb", big)}, 65367, ""},
        {"T = A", 500, {dir("sd", 500)}, 0, "media"},
        {"T > A, one folder", 501, {dir("sd", 500)}, 65367, ""},
        {"T > A, A at most 10 MiB", 20 * mib, {dir("sd", 10 * mib), dir("usb", big)}, 65368, ""},
        {"T > A, second folder large enough", 20 * mib, {dir("sd", 11 * mib), dir("usb", 21 * mib)},
            0, "usb"},
        {"second folder exactly T", 20 * mib, {dir("sd", 11 * mib), dir("usb", 20 * mib)}, 65368,
            ""},
        {"third folder", 20 * mib,
            {dir("sd", 11 * mib), dir("usb1", 12 * mib), dir("usb2", 30 * mib)}, 0, "usb2"},
        {"over 4 GiB fits", big, {dir("sd", big + 1)}, 0, "media"},
        {"over 4 GiB on USB", big, {dir("sd", 11 * mib), dir("usb", big * 2)}, 0, "usb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The choice is a static function over this reply, so the table needs neither a server nor
        // a terminal.
        ns::TransferProgramResponseData reply;
        reply.uploadMediaUrl = "media";
        reply.directoryInfos = c.dirs;
        const ProgramTransfer::StorageChoice choice
            = ProgramTransfer::chooseMediaFolder(c.total, reply);
        EXPECT_EQ(choice.code, c.code);
        EXPECT_EQ(choice.mediaFolder, c.folder);
    }
}

TEST_F(ProgramTransferTest, StorageRefusalsReachTheHostAndNothingIsUploaded)
{
    const std::vector<std::string> media = mediaFiles({5000});
    struct Case {
        std::string reply;
        unsigned short code;
    };
    // The medium has 5000 bytes. Nothing free and one byte too few both give 65367. With 100 bytes
    // on the first folder the answer is 65368, although the second has 8 GiB: a first folder this
    // small rules out moving to another.
    const std::vector<Case> cases = {
        {folders(json::array({{{"directoryUrl", "sd"}, {"availableSize", 0}}})), 65367},
        {folders(json::array({{{"directoryUrl", "sd"}, {"availableSize", 4999}}})), 65367},
        {folders(json::array({{{"directoryUrl", "sd"}, {"availableSize", 100}},
             {{"directoryUrl", "usb"}, {"availableSize", 1LL << 33}}})),
            65368},
    };
    for (const Case& c : cases) {
        m_folderReply = c.reply;
        const std::vector<RecordedAnswer> last = finals(transfer(request(media)));
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].code, c.code);
        EXPECT_EQ(last[0].text, descriptionWithError(c.code));
    }
    // Checked after all the refusals. Not even program files or the icon may be there, so the
    // storage check has to come before the first upload.
    EXPECT_TRUE(treeOf(m_ftpRoot).empty());
}

TEST_F(ProgramTransferTest, BadRepliesAndBadRequestsGetAClearCodeAndLeaveNothingOnTheServer)
{
    const std::vector<std::string> media = mediaFiles({5000});
    const json sd = json::array({{{"directoryUrl", "sd"}, {"availableSize", 1 << 30}}});
    struct ReplyCase {
        const char* name;
        std::string reply;
        unsigned short code;
    };
    json noUpload = json::parse(folders(sd));
    noUpload["appliedInfos"].erase("uploadUrl");
    // Each faulty reply starts from a good one and has one thing changed, so its code can be
    // traced to that change.
    json escaping = json::parse(folders(sd));
    escaping["appliedInfos"]["uploadUrl"] = "/sdcard/../../etc";
    const std::vector<ReplyCase> replies = {
        {"not JSON", "folders please", 16},
        {"no upload folder", noUpload.dump(), 65379},
        {"no media folder", folders(sd, ""), 65379},
        {"media folder escapes", folders(sd, "a/../../b"), 65379},
        {"upload folder escapes", escaping.dump(), 65379},
        {"negative size", folders(json::array({{{"directoryUrl", "sd"}, {"availableSize", -5}}})),
            65379},
    };
    for (const ReplyCase& c : replies) {
        SCOPED_TRACE(c.name);
        m_folderReply = c.reply;
        const std::vector<RecordedAnswer> last = finals(transfer(request(media)));
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].code, c.code) << last[0].text;
    }
    EXPECT_TRUE(treeOf(m_ftpRoot).empty());

    // Back to a good reply, so that the cases below can fail through the request alone.
    m_folderReply = folders(sd);
    json missingMedia = json::parse(request(media));
    // Added next to a medium that does exist, so a single missing path must be enough to refuse
    // the whole request.
    missingMedia["sendProgramFilePaths"]["mediasPath"][m_media + "/gone.mp4"] = "";
    json missingFolder = json::parse(request(media));
    missingFolder["sendProgramFilePaths"]["programPath"] = m_dir.file("program999");
    json escapingIcon = json::parse(request(media));
    escapingIcon["iconName"] = "../icon.png";
    json noPaths = json::parse(request(media));
    noPaths.erase("sendProgramFilePaths");
    struct RequestCase {
        const char* name;
        std::string request;
        unsigned short code;
    };
    const std::vector<RequestCase> requests = {
        {"missing media", missingMedia.dump(), 2105},
        {"missing program folder", missingFolder.dump(), 65328},
        {"icon name escapes", escapingIcon.dump(), 65317},
        {"no paths", noPaths.dump(), 16},
        {"not JSON", "sn=1", 16},
    };
    const std::size_t framesBefore = transferFrames().size();
    for (const RequestCase& c : requests) {
        SCOPED_TRACE(c.name);
        CallbackRecorder rec;
        m_editor->startTransferProgram(c.request, rec.callback());
        ASSERT_EQ(rec.count(), 1u); // on the caller's thread, before anything is sent
        EXPECT_EQ(rec.at(0).code, c.code) << rec.at(0).text;
    }
    // The terminal must not have been asked for folders at all: these requests are refused on
    // local grounds.
    EXPECT_EQ(transferFrames().size(), framesBefore);
    EXPECT_TRUE(treeOf(m_ftpRoot).empty());
}

TEST_F(ProgramTransferTest, ASilentTerminalGetsATimeOutAndASecondStartIsRefused)
{
    ::setenv("TARSIC_TRANSFER_REPLY_TIMEOUT_MS", "700", 1);
    const std::vector<std::string> media = mediaFiles({5000});
    // The terminal takes the question and says nothing, which keeps the first run waiting while
    // the second start is made.
    m_silent = true;
    CallbackRecorder first;
    m_editor->startTransferProgram(request(media), first.callback());
    CallbackRecorder second;
    m_editor->startTransferProgram(request(media), second.callback());
    ASSERT_EQ(second.count(), 1u);
    // The refusal arrives on the caller's thread while the first run still waits, and it must not
    // disturb that run, whose own answer is checked next.
    EXPECT_EQ(second.at(0).code, 65393);
    ASSERT_TRUE(waitFinal(first, 10s));
    // The final answer is also the first one, so no progress was reported before the terminal
    // named its folders.
    EXPECT_EQ(first.at(0).code, 65535);
    EXPECT_EQ(first.count(), 1u);

    m_silent = false;
    m_silentConfirm = true;
    // Now the folders are named and the files go up, and the wait for the confirmation times out
    // instead. The shortened time-out is removed before the next ASSERT, so that a failure there
    // does not leave it set for later tests.
    const std::vector<RecordedAnswer> last = finals(transfer(request(media)));
    ::unsetenv("TARSIC_TRANSFER_REPLY_TIMEOUT_MS");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].code, 65535);
    // The second run must not answer through the first run's callback.
    EXPECT_TRUE(first.staysAt(1, 300ms));
}

TEST_F(ProgramTransferTest, AStopMidWayIsAnsweredWithinABoundAndNoFurtherFilesArrive)
{
    // At this rate a clip of 2500000 bytes takes about 5 seconds, which leaves time for the stop
    // to land inside it.
    startServer(500000); // bytes a second
    const std::vector<std::string> media = mediaFiles({2500000, 2500000, 2500000});
    CallbackRecorder rec;
    m_editor->startTransferProgram(request(media), rec.callback());
    // Wait until the first media file is on its way.
    const auto end = std::chrono::steady_clock::now() + 20s;
    bool moving = false;
    for (std::size_t n = 1; !moving && std::chrono::steady_clock::now() < end; ++n) {
        ASSERT_TRUE(rec.waitFor(n, 20s));
        const RecordedAnswer a = rec.at(n - 1);
        ASSERT_EQ(a.code, 65362) << a.text;
        // Reports can come with 0 bytes before the first medium moves; stopping on one of those
        // would not test a put that is under way.
        moving = progressOf(a)["m_curBytes"].get<std::int64_t>() > 0;
    }
    ASSERT_TRUE(moving);
    CallbackRecorder stop;
    m_editor->stopProgramTransfer(
        json {{"sn", m_sn}, {"programName", "p"}}.dump(), stop.callback());
    // The answer comes before the call returns; the put ends at once, what it left goes.
    ASSERT_EQ(stop.count(), 1u);
    EXPECT_EQ(stop.at(0).code, 0);
    ASSERT_TRUE(waitFinal(rec, 10s));
    const std::vector<RecordedAnswer> last = finals(rec.all());
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].code, 2062);
    const std::map<std::string, std::string> after = treeOf(m_ftpRoot);
    EXPECT_TRUE(rec.staysAt(rec.count(), 1500ms));
    // The same tree after 1.5 seconds of silence shows that no upload went on behind the final
    // answer.
    EXPECT_EQ(treeOf(m_ftpRoot), after);
    // The second and third media never arrive; the confirmation is never sent.
    EXPECT_EQ(after.count("sdcard/media/" + mediaName(media[1])), 0u);
    EXPECT_EQ(after.count("sdcard/media/" + mediaName(media[2])), 0u);
    // Just the folder question; a stopped run must not confirm.
    EXPECT_EQ(transferFrames().size(), 1u);

    // A new start afterwards runs normally.
    startServer(0);
    EXPECT_EQ(finals(transfer(request(media))).at(0).code, 0);
}

// A stop answers on the caller's thread before it returns, and a start made on that answer is
// taken (it waits for the stopped run to let go) and ends with its own answer; the stopped run's
// 2062 follows the stop's answer, whether the stop came from the host's thread or from inside the
// run's own progress report.
TEST_F(ProgramTransferTest, AStartMadeOnTheStopsAnswerIsTaken)
{
    startServer(500000); // bytes a second
    const std::vector<std::string> media = mediaFiles({2500000, 2500000});
    const struct {
        const char* name;
        bool fromProgressReport;
    } rows[] = {
        {"stop from the host's thread", false},
        {"stop from inside a progress report", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CallbackRecorder stopped;
        CallbackRecorder restarted;
        const ResultCallback stopAnswer = stopped.callback();
        // The restart sends the program files and icon only, which take no time.
        const std::string again = request({});
        // Starts the next run from inside the stop's callback, while the stop call is still on the
        // stack. Any lock held around that callback would block here.
        auto onStop = [&, stopAnswer](unsigned short code, const char* text) {
            stopAnswer(code, text);
            m_editor->startTransferProgram(again, restarted.callback());
        };
        const std::string stop = json {{"sn", m_sn}, {"programName", "p"}}.dump();
        // This flag and the recorders are captured by reference, so the waits at the end of the
        // row also keep them alive until the runs have finished.
        std::atomic<bool> stopSent {false};
        CallbackRecorder first;
        const ResultCallback firstAnswer = first.callback();
        m_editor->startTransferProgram(
            request(media), [&, firstAnswer](unsigned short code, const char* text) {
                firstAnswer(code, text);
                // The code is tested before the text is parsed, since final texts need not be
                // JSON. The exchange comes last, so that a report of 0 bytes does not use up the
                // one stop.
                if (row.fromProgressReport && code == 65362
                    && json::parse(text)["m_curBytes"].get<std::int64_t>() > 0
                    && !stopSent.exchange(true))
                    m_editor->stopProgramTransfer(stop, onStop);
            });
        if (!row.fromProgressReport) {
            ASSERT_TRUE(first.waitForAnswer(
                [](const RecordedAnswer& a) {
                    return a.code == 65362 && progressOf(a)["m_curBytes"].get<std::int64_t>() > 0;
                },
                20s));
            // A stop that waited for its own run would hang the test; the time limit turns that
            // into a failure.
            testsupport::mustEndWithin(
                20s, "the stop", [&] { m_editor->stopProgramTransfer(stop, onStop); });
        }
        ASSERT_TRUE(stopped.waitFor(1, 20s));
        EXPECT_EQ(stopped.at(0).code, 0);
        EXPECT_EQ(stopped.at(0).text, "Success");
        ASSERT_TRUE(waitFinal(first, 20s));
        const std::vector<RecordedAnswer> firstFinals = finals(first.all());
        ASSERT_EQ(firstFinals.size(), 1u);
        EXPECT_EQ(firstFinals[0].code, 2062);
        // The comparison allows equal times, as both answers may fall on the same clock tick.
        EXPECT_LE(stopped.at(0).at, firstFinals[0].at) << "the stop answers first";

        ASSERT_TRUE(waitFinal(restarted, 20s));
        const std::vector<RecordedAnswer> restartFinals = finals(restarted.all());
        ASSERT_EQ(restartFinals.size(), 1u);
        EXPECT_EQ(restartFinals[0].code, 0) << restartFinals[0].text;
        // The last frame on this command is a confirmation, so the restarted run got through all
        // its steps and the stopped one sent nothing after it.
        EXPECT_EQ(transferFrames().back().requestAction(), ProgramTransfer::confirm);
        EXPECT_TRUE(first.staysAt(first.count(), 500ms));
        // No further waiting is needed: the 500 ms of the line before have passed for this
        // recorder as well.
        EXPECT_TRUE(restarted.staysAt(restarted.count(), 0ms));
        EXPECT_EQ(stopped.count(), 1u);
    }
}

// However the stop reaches a run inside its progress report (from the report, twice from it,
// from another thread while the report is held, or from the report followed by the editor's
// release there), each stop answers once, the run answers 2062 once, and no report of the run
// comes after its final answer.
TEST_F(ProgramTransferTest, AStopInsideAReportEndsTheRunOnceAfterItsLastReport)
{
    startServer(500000); // bytes a second
    const std::vector<std::string> media = mediaFiles({2500000, 2500000});
    enum class How { FromTheReport, TwiceFromTheReport, FromAnotherThread, ThenReleaseTheEditor };
    const struct {
        const char* name;
        How how;
        // How many stop answers the row expects, one for each stop made, even when the run was
        // already stopping.
        std::size_t stops;
    } rows[] = {
        {"stop from the report", How::FromTheReport, 1},
        {"stop twice from the report", How::TwiceFromTheReport, 2},
        {"stop from another thread while the report is held", How::FromAnotherThread, 1},
        {"stop from the report, then the editor released there", How::ThenReleaseTheEditor, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A row that releases the editor leaves none behind; building it here lets the rows stand
        // in any order.
        if (!m_editor)
            m_editor = std::make_unique<ProgramEditor>(*m_requester, store(), m_ftp);
        CallbackRecorder stopped;
        const ResultCallback stopAnswer = stopped.callback();
        const std::string stop = json {{"sn", m_sn}, {"programName", "p"}}.dump();
        std::atomic<bool> stopSent {false};
        CallbackRecorder run;
        const ResultCallback runAnswer = run.callback();
        m_editor->startTransferProgram(
            request(media), [&, runAnswer](unsigned short code, const char* text) {
                runAnswer(code, text);
                // Reports keep coming after the first stop, so the flag lets exactly one of them
                // act. Its place at the end of the condition keeps reports without bytes from
                // setting it.
                if (code != 65362 || json::parse(text)["m_curBytes"].get<std::int64_t>() == 0
                    || stopSent.exchange(true))
                    return;
                if (row.how == How::FromAnotherThread) {
                    // The join holds the report open until the stop has returned. If the stop
                    // waited for the report to finish, the two would wait for each other forever.
                    std::thread([&] { m_editor->stopProgramTransfer(stop, stopAnswer); }).join();
                    return;
                }
                m_editor->stopProgramTransfer(stop, stopAnswer);
                if (row.how == How::TwiceFromTheReport)
                    m_editor->stopProgramTransfer(stop, stopAnswer);
                // Destroys the editor from a callback of its own run, so the destructor must not
                // wait for the thread it is running on. Nothing in this callback may use the
                // editor afterwards.
                if (row.how == How::ThenReleaseTheEditor)
                    m_editor.reset();
            });
        ASSERT_TRUE(waitFinal(run, 20s));
        EXPECT_TRUE(run.staysAt(run.count(), 500ms));
        const std::vector<RecordedAnswer> all = run.all();
        const std::vector<RecordedAnswer> last = finals(all);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].code, 2062) << last[0].text;
        EXPECT_NE(all.back().code, 65362) << "a report came after the final answer";
        ASSERT_EQ(stopped.count(), row.stops);
        for (const RecordedAnswer& a : stopped.all())
            EXPECT_EQ(a.code, 0);
    }
}

// A stop answers before it returns, also while the stopped put's clean-up waits for a terminal
// that is slow to remove the half medium. A start made during that wind-down is taken, not
// refused: it waits for the stopped run to let go. A second stop reaches the waiting start and
// ends the clean-up's wait; each of the two runs ends with 2062 once, before the terminal's late
// reply, and a start made inside the second stop's answer runs to its own end.
TEST_F(ProgramTransferTest, AStopAnswersAtOnceAndAStartDuringTheWindDownWaitsForIt)
{
    // Within the stall bound (30 s by default): only a stop or the editor's end ends the wait.
    m_server->setLateDelete(25);
    // The server restarts with the late-delete setting already made. The slow rate keeps the first
    // clip unfinished, so the stop leaves half a file to remove.
    startServer(500000); // bytes a second
    const std::vector<std::string> media = mediaFiles({2500000, 2500000});
    CallbackRecorder rec;
    m_editor->startTransferProgram(request(media), rec.callback());
    ASSERT_TRUE(rec.waitForAnswer(
        [](const RecordedAnswer& a) {
            return a.code == 65362 && progressOf(a)["m_curBytes"].get<std::int64_t>() > 0;
        },
        20s));
    const std::string stop = json {{"sn", m_sn}, {"programName", "p"}}.dump();
    CallbackRecorder firstStop;
    m_editor->stopProgramTransfer(stop, firstStop.callback());
    ASSERT_EQ(firstStop.count(), 1u) << "answered before the call returned";
    EXPECT_EQ(firstStop.at(0).code, 0);
    EXPECT_EQ(firstStop.at(0).text, "Success");
    // The server has received the delete and is holding back its reply, so the stopped run is now
    // in the middle of its clean-up.
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_server->deletingLate(); }, 15s));
    EXPECT_TRUE(finals(rec.all()).empty()) << "the stopped run still winds down";

    CallbackRecorder waiting;
    m_editor->startTransferProgram(request(media), waiting.callback());
    // No answer within half a second means neither a refusal nor a progress report: the start has
    // been taken but has not begun to send.
    EXPECT_TRUE(waiting.staysAt(0, 500ms)) << "taken, and waiting for the stopped run";

    CallbackRecorder secondStop;
    CallbackRecorder third;
    const ResultCallback secondAnswer = secondStop.callback();
    // This stop has two runs to end, the one cleaning up and the one waiting behind it, and its
    // callback already starts a third.
    m_editor->stopProgramTransfer(stop, [&, secondAnswer](unsigned short code, const char* text) {
        secondAnswer(code, text);
        m_editor->startTransferProgram(request({}), third.callback());
    });
    ASSERT_EQ(secondStop.count(), 1u) << "answered before the call returned";
    EXPECT_EQ(secondStop.at(0).code, 0);
    // Five seconds is well below the server's delay of 25, so an end in this time comes from the
    // stop and not from the late reply.
    ASSERT_TRUE(waitFinal(rec, 5s));
    ASSERT_TRUE(waitFinal(waiting, 5s));
    EXPECT_FALSE(m_server->lateDeleteAnswered());
    for (const CallbackRecorder* stopped : {&rec, &waiting}) {
        const std::vector<RecordedAnswer> last = finals(stopped->all());
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].code, 2062);
    }
    EXPECT_EQ(waiting.count(), 1u) << "the waiting start sent nothing";
    // The order holds for the waiting run as well: first the stop's answer, then that run's 2062.
    EXPECT_LE(secondStop.at(0).at, waiting.at(0).at);

    ASSERT_TRUE(waitFinal(third, 20s));
    const std::vector<RecordedAnswer> thirdFinals = finals(third.all());
    ASSERT_EQ(thirdFinals.size(), 1u);
    EXPECT_EQ(thirdFinals[0].code, 0) << thirdFinals[0].text;
    EXPECT_TRUE(rec.staysAt(rec.count(), 300ms));
    EXPECT_EQ(firstStop.count(), 1u);
    EXPECT_EQ(secondStop.count(), 1u);
    m_server->setLateDelete(0);
}

// The editor released inside a progress report of one terminal's transfer while another
// terminal's transfer uploads to a server slow to delete: the release waits for neither (the
// other put's clean-up gives up on the editor's end), and each run ends with 2062 once.
TEST_F(ProgramTransferTest, TheEditorReleasedInsideOneTerminalsReportWaitsForNoOthersCleanUp)
{
    startServer(500000); // bytes a second
    const std::vector<std::string> media = mediaFiles({2500000});
    const std::string other = uniqueSn();
    const std::string otherRoot = m_dir.file("ftp-other");
    fs::create_directories(otherRoot);
    // The second terminal has its own serial, root and password but shares the requester and the
    // editor, so releasing the editor has to end both runs.
    testsupport::FtpTestServer otherServer(otherRoot, TarsicCommon().getFtpPassword(other));
    otherServer.setLateDelete(25);
    otherServer.setRateLimit(500000);
    ASSERT_TRUE(otherServer.start());
    store().setStringWithSN(other, TarsicFieldName::ip, "127.0.0.1");
    store().setIntWithSN(other, TarsicFieldName::ftpPort, otherServer.port());
    ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, other));
    json otherRequest = json::parse(request(media));
    otherRequest["sn"] = other;

    auto moving = [](const RecordedAnswer& a) {
        return a.code == 65362 && progressOf(a)["m_curBytes"].get<std::int64_t>() > 0;
    };
    CallbackRecorder otherRun;
    m_editor->startTransferProgram(otherRequest.dump(), otherRun.callback());
    // The other terminal is already uploading when the first run starts, so the release is certain
    // to meet an unfinished put there.
    ASSERT_TRUE(otherRun.waitForAnswer(moving, 20s));

    std::atomic<bool> released {false};
    // Stays at -1 until the release has returned. It is measured inside the callback, because that
    // is the thread a blocking release would hold up.
    std::atomic<long long> releaseMs {-1};
    CallbackRecorder run;
    const ResultCallback record = run.callback();
    m_editor->startTransferProgram(
        request(media), [&, record, moving](unsigned short code, const char* text) {
            record(code, text);
            if (moving(RecordedAnswer {code, text ? text : ""}) && !released.exchange(true)) {
                const auto start = std::chrono::steady_clock::now();
                m_editor.reset();
                releaseMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                                .count();
            }
        });
    ASSERT_TRUE(waitFinal(run, 20s));
    ASSERT_TRUE(waitFinal(otherRun, 20s));
    // The run's final answer may be recorded before the callback has stored the time, so this is
    // waited for separately.
    ASSERT_TRUE(testsupport::waitUntil([&] { return releaseMs >= 0; }, 20s));
    // Waiting for the other server's delete would take about 25 seconds, so 3 seconds tells the
    // two apart even on a slow machine.
    EXPECT_LT(releaseMs.load(), 3000);
    for (const CallbackRecorder* rec : {&run, &otherRun}) {
        const std::vector<RecordedAnswer> last = finals(rec->all());
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].code, 2062);
        EXPECT_TRUE(rec->staysAt(rec->count(), 300ms));
    }
    EXPECT_FALSE(otherServer.lateDeleteAnswered());
}

// A throw on the transfer's worker, while its progress reports run, ends the run with one final
// answer of 2062 and nothing after it, and frees the terminal: the next start runs to its end.
TEST_F(ProgramTransferTest, AThrowOnTheWorkerGivesOneFailureAndTheNextStartIsTaken)
{
    const std::vector<std::string> media = mediaFiles({300000});
    // The hook is global and is called with the name of each point, so it throws at the worker's
    // point alone.
    faultpoint::setHook([](const char* name) {
        if (std::string(name) == "ProgramEditor worker")
            throw std::runtime_error("a fault on the worker");
    });
    CallbackRecorder rec;
    m_editor->startTransferProgram(request(media), rec.callback());
    const bool ended = waitFinal(rec, 20s);
    // Removed before the ASSERT, which may leave the test; a later test would otherwise meet the
    // throw.
    faultpoint::setHook({});
    ASSERT_TRUE(ended);
    const std::vector<RecordedAnswer> last = finals(rec.all());
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].code, 2062);
    EXPECT_TRUE(rec.staysAt(rec.count(), 700ms)) << "no report after the final answer";
    EXPECT_EQ(transferFrames().size(), 1u) << "no confirmation";

    const std::vector<RecordedAnswer> again = finals(transfer(request(media)));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].code, 0) << again[0].text;
}

TEST_F(ProgramTransferTest, ATerminalLostMidWayEndsWith2062OnceAndLeavesNoThread)
{
    startServer(500000);
    const std::vector<std::string> media = mediaFiles({2500000, 600000});
    // Taken while no transfer runs, as the figure the process has to come back to.
    const std::size_t threadsBefore = testsupport::processThreadNames().size();
    CallbackRecorder rec;
    m_editor->startTransferProgram(request(media), rec.callback());
    const auto end = std::chrono::steady_clock::now() + 20s;
    bool moving = false;
    for (std::size_t n = 1; !moving && std::chrono::steady_clock::now() < end; ++n) {
        ASSERT_TRUE(rec.waitFor(n, 20s));
        moving = progressOf(rec.at(n - 1))["m_curBytes"].get<std::int64_t>() > 0;
    }
    ASSERT_TRUE(moving);
    // The terminal goes: its log-in ends and its storage stops taking bytes.
    ASSERT_EQ(::kill(m_server->pid(), SIGSTOP), 0);
    // A process halted by SIGSTOP keeps its connections open, so the upload sees no error, just
    // bytes no longer being taken. The lost log-in is then what tells the run that the terminal
    // has gone.
    TarsicCoreCommon::setTerminalStates(m_sn, TCP_MODE_COMMAND, NotConnected);
    // The result is kept and checked after SIGCONT, so a failed wait does not leave the server
    // frozen.
    const bool ended = waitFinal(rec, 20s);
    ::kill(m_server->pid(), SIGCONT);
    ASSERT_TRUE(ended);
    const std::vector<RecordedAnswer> last = finals(rec.all());
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].code, 2062);
    EXPECT_TRUE(rec.staysAt(rec.count(), 1200ms));
    EXPECT_EQ(transferFrames().size(), 1u);
    // The worker and the progress thread are gone.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The final answer is given by a thread that is still running, so the count falls a little
    // later and is polled for up to 5 seconds.
    while (testsupport::processThreadNames().size() > threadsBefore
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // Not an equality, since threads unrelated to the transfer may have ended in the meantime.
    EXPECT_LE(testsupport::processThreadNames().size(), threadsBefore);
}

TEST_F(ProgramTransferTest, AServerKilledMidWayGivesOneFailureReport)
{
    startServer(500000);
    const std::vector<std::string> media = mediaFiles({2500000, 600000, 600000});
    CallbackRecorder rec;
    m_editor->startTransferProgram(request(media), rec.callback());
    const auto end = std::chrono::steady_clock::now() + 20s;
    bool moving = false;
    for (std::size_t n = 1; !moving && std::chrono::steady_clock::now() < end; ++n) {
        ASSERT_TRUE(rec.waitFor(n, 20s));
        moving = progressOf(rec.at(n - 1))["m_curBytes"].get<std::int64_t>() > 0;
    }
    ASSERT_TRUE(moving);
    ::kill(m_server->pid(), SIGKILL);
    // Here the log-in stays up and the server's connections break, the reverse of the frozen
    // terminal, so the failure has to be noticed on the upload itself.
    ASSERT_TRUE(waitFinal(rec, 30s));
    const std::vector<RecordedAnswer> last = finals(rec.all());
    ASSERT_EQ(last.size(), 1u);
    EXPECT_TRUE(last[0].code == 2027 || last[0].code == 2062) << last[0].code;
    EXPECT_TRUE(rec.staysAt(rec.count(), 1200ms));
    EXPECT_EQ(transferFrames().size(), 1u);
}

// A stop holds for its run wherever it lands: after its answer the terminal gets no further
// STOR, the transfer ends with 2062 once, and the next start sends what is missing.
TEST_F(ProgramTransferTest, AStopAtAnyMomentStoresNothingAfterItsAnswer)
{
    const std::vector<std::string> media = mediaFiles({2500000, 2500000, 2500000});
    // A large last program file, so that a stop can land while it goes.
    testsupport::writeRandomFile(m_programPath + "/zzz-notes.json", 300000, 9);
    std::size_t programFiles = 0;
    for (const auto& e : fs::directory_iterator(m_programPath))
        programFiles += e.is_regular_file() ? 1 : 0;
    // The number of STORs that come before the first medium. With 5 program files it is 6, and
    // holding after 7 stops the server between the first and the second medium.
    const int beforeMedia = static_cast<int>(programFiles) + 1; // and the icon
    const std::string release = m_dir.file("release");
    const struct {
        const char* name;
        // 0 holds the very first data connection and -1 holds none.
        int holdAfter; // STORs after which the server holds its next data connection
        int uploadRate; // bytes a second, through a small receive buffer
        const char* going; // or the stop lands while the file of this name is being sent
    } rows[] = {
        // The first data connection of the run is the log-in probe's listing.
        {"before the first put", 0, 0, nullptr},
        {"during a media put", -1, 500000, "/sdcard/media/"},
        {"between two media puts", beforeMedia + 1, 0, nullptr},
        {"during the last description file", -1, 100000, "zzz-notes.json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied for each row, because a medium already on the server would not be sent again and
        // the planned moment would not come.
        fs::remove_all(m_ftpRoot);
        fs::create_directories(m_ftpRoot);
        // The release file lets a held server go on, so one left by the row before would end this
        // hold at once.
        fs::remove(release);
        m_server->setHold(row.holdAfter, release);
        m_server->setUploadRateLimit(row.uploadRate);
        // With large socket buffers the sender could hand over a whole file before the slow server
        // had read it, and the stop would come too late. At 100000 bytes a second the 300000-byte
        // file stays on its way for about 3 seconds.
        m_server->setReceiveBuffer(row.uploadRate ? 64 * 1024 : 0);
        ASSERT_NO_FATAL_FAILURE(startServer(0));
        const std::size_t framesBefore = transferFrames().size();
        CallbackRecorder rec;
        m_editor->startTransferProgram(request(media), rec.callback());
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                if (!row.going)
                    return m_server->holding();
                // The last STOR received must be the wanted one; an earlier match would mean that
                // this file has already been passed.
                const std::vector<std::string> stores = m_server->storesReceived();
                return !stores.empty() && stores.back().find(row.going) != std::string::npos;
            },
            20s));
        CallbackRecorder stop;
        m_editor->stopProgramTransfer(
            json {{"sn", m_sn}, {"programName", "p"}}.dump(), stop.callback());
        ASSERT_EQ(stop.count(), 1u) << "answered before the call returned";
        EXPECT_EQ(stop.at(0).code, 0);
        EXPECT_EQ(stop.at(0).thread, std::this_thread::get_id());
        // Taken after the stop's answer and before the held server goes on, so any STOR sent later
        // makes the comparison below fail.
        const std::vector<std::string> storesAtStop = m_server->storesReceived();
        testsupport::writeRandomFile(release, 1, 1); // a held server goes on
        ASSERT_TRUE(waitFinal(rec, 20s));
        const std::vector<RecordedAnswer> last = finals(rec.all());
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].code, 2062);
        EXPECT_TRUE(rec.staysAt(rec.count(), 500ms));
        EXPECT_EQ(m_server->storesReceived(), storesAtStop);
        // One more than before: this run's folder question. The frames of earlier rows are in the
        // count too.
        EXPECT_EQ(transferFrames().size(), framesBefore + 1) << "no confirmation after a stop";

        // The next start sends the rest, and the terminal holds every file whole.
        m_server->setHold(-1, "");
        // All limits are lifted before the restart, so the follow-up run can show that the stop
        // left nothing blocking the terminal.
        m_server->setUploadRateLimit(0);
        m_server->setReceiveBuffer(0);
        ASSERT_NO_FATAL_FAILURE(startServer(0));
        const std::vector<RecordedAnswer> again = finals(transfer(request(media)));
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].code, 0) << again[0].text;
        std::map<std::string, std::string> expected;
        for (const auto& f : treeOf(m_programPath))
            expected["sdcard/program/p1/" + f.first] = f.second;
        expected["sdcard/program/p1/icon.png"] = testsupport::md5OfFile(m_icon);
        for (const std::string& m : media)
            expected["sdcard/media/" + mediaName(m)] = testsupport::md5OfFile(m);
        // Besides completeness, this shows that a medium broken off by the stop was sent again in
        // full and not taken as present.
        EXPECT_EQ(treeOf(m_ftpRoot), expected);
    }
}

// A terminal whose FTP data connections never come up, or stop after half a file, ends the
// transfer within the configured bound with one final answer, and no half media file stands
// under its name.
TEST_F(ProgramTransferTest, AStalledTerminalEndsTheTransferWithinItsBound)
{
    const testsupport::SmallFtpBounds bounds; // 1000 ms to connect or accept, 1500 ms of stall
    // At 32 MiB the medium is meant to exceed what socket buffers hold, so a server that stops
    // reading soon stops the sender too.
    const std::size_t size = 32u << 20;
    const std::vector<std::string> media = mediaFiles({size});
    for (const testsupport::FtpStallCase& row : bounds.stallCases(size)) {
        SCOPED_TRACE(row.name);
        bounds.useFor(row.noData);
        m_server->setNoData(row.noData);
        m_server->setStallAfter(row.stallAfter);
        ASSERT_NO_FATAL_FAILURE(startServer(0));
        CallbackRecorder rec;
        auto start = std::chrono::steady_clock::now();
        m_editor->startTransferProgram(request(media), rec.callback());
        // A stall's bound runs from the moment the server stops moving bytes.
        if (row.stallAfter >= 0) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return m_server->stalled(); }, 30s));
            // The time the first half of the file takes is not part of the bound, so the clock
            // starts again here.
            start = std::chrono::steady_clock::now();
        }
        ASSERT_TRUE(waitFinal(rec, 30s));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, row.bound + testsupport::SmallFtpBounds::slack)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        const std::vector<RecordedAnswer> last = finals(rec.all());
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].code, 2027) << last[0].text;
        EXPECT_TRUE(rec.staysAt(rec.count(), 500ms));
        // The server did open a file for this upload in the stall rows; it must not remain under
        // the name by which a later run would look for the medium.
        EXPECT_FALSE(fs::exists(m_ftpRoot + "/sdcard/media/" + mediaName(media[0])));
    }
}

// A terminal that confirms each stored file after the command bound but within the stall bound
// gets every file whole; one that confirms past the stall bound ends the transfer with one final
// answer within that bound and keeps no file it never confirmed.
TEST_F(ProgramTransferTest, ALateConfirmationIsAwaitedUpToTheStallBound)
{
    const auto bounds = testsupport::SmallFtpBounds::forLateConfirmations();
    const std::vector<std::string> media = mediaFiles({300000});
    // The terminal says nothing on its command channel while it confirms file after file.
    TcpHelperOptions options = testsupport::loopbackOptions(m_sim.port());
    // Longer than the 90 seconds a row may wait, so the quiet command connection is not closed
    // while the uploads are being confirmed.
    options.idleTimeoutMs = 120000;
    // The editor refers to the old requester and has to go before that one is replaced. The new
    // requester has its own connection and needs its own log-in.
    m_editor.reset();
    m_requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
    m_editor = std::make_unique<ProgramEditor>(*m_requester, store(), m_ftp);
    ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn));
    for (const testsupport::FtpLateConfirmCase& row : bounds.lateConfirmCases()) {
        SCOPED_TRACE(row.name);
        fs::remove_all(m_ftpRoot);
        fs::create_directories(m_ftpRoot);
        m_server->setLateConfirm(row.delaySeconds);
        ASSERT_NO_FATAL_FAILURE(startServer(0));
        CallbackRecorder rec;
        m_editor->startTransferProgram(request(media), rec.callback());
        // The result is checked after the run has ended: leaving the test now would destroy the
        // recorder while the run could still answer.
        const bool late = testsupport::waitUntil([&] { return m_server->confirmingLate(); }, 30s);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitFinal(rec, 90s));
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(late);
        const std::vector<RecordedAnswer> last = finals(rec.all());
        ASSERT_EQ(last.size(), 1u);
        if (row.succeeds) {
            EXPECT_EQ(last[0].code, 0) << last[0].text;
            std::map<std::string, std::string> expected;
            for (const auto& f : treeOf(m_programPath))
                expected["sdcard/program/p1/" + f.first] = f.second;
            expected["sdcard/program/p1/icon.png"] = testsupport::md5OfFile(m_icon);
            expected["sdcard/media/" + mediaName(media[0])] = testsupport::md5OfFile(media[0]);
            EXPECT_EQ(treeOf(m_ftpRoot), expected);
        } else {
            EXPECT_NE(last[0].code, 0);
            // Measured from the first delayed confirmation, so the bound covers one wait and not
            // the run before it.
            EXPECT_LT(took, row.bound + testsupport::SmallFtpBounds::slack)
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
            EXPECT_TRUE(rec.staysAt(rec.count(), 500ms));
            // The icon goes first; its confirmation never came in time.
            EXPECT_FALSE(fs::exists(m_ftpRoot + "/sdcard/program/p1/icon.png"));
        }
    }
    m_server->setLateConfirm(0);
}

// A failed put leaves the terminal's file as it was when its STOR never went out, and leaves
// nothing under the name when it did (a half file, or one the server opened): for the icon, a
// program file and a medium, each already whole on the terminal under its name.
TEST_F(ProgramTransferTest, AFailedPutRemovesOnlyWhatItBeganWriting)
{
    const testsupport::SmallFtpBounds bounds; // 1000 ms to connect or accept, 1500 ms of stall
    // Each item larger than the ones sent before it, so that a stall after half of one lets
    // every earlier one through whole.
    testsupport::writeRandomFile(m_icon, 100000, 21);
    const std::string notes = m_programPath + "/zzz-notes.json";
    // The sizes rise in sending order: icon 100000, notes 400000, medium 2000000. A stall for the
    // notes comes after 200000 bytes, which the icon does not reach, and one for the medium after
    // 1000000, which the notes do not reach.
    testsupport::writeRandomFile(notes, 400000, 22);
    const std::vector<std::string> media = mediaFiles({2000000});
    int programFiles = 0;
    for (const auto& e : fs::directory_iterator(m_programPath))
        programFiles += e.is_regular_file() ? 1 : 0;
    const std::string release = m_dir.file("release");
    // The count of program files includes the notes. With 5 of them, the icon has 0 STORs before
    // it, the notes have the icon and 4 others, so 5, and the medium has 6.
    const struct {
        const char* name;
        std::string local;
        std::string remote;
        int storesBefore; // the icon goes first, the notes last of the program files
    } items[] = {
        {"the icon", m_icon, "sdcard/program/p1/icon.png", 0},
        {"a program file", notes, "sdcard/program/p1/zzz-notes.json", programFiles},
        {"a medium", media[0], "sdcard/media/" + mediaName(media[0]), programFiles + 1},
    };
    using Failure = testsupport::FtpPutFailure;
    const std::vector<testsupport::FtpPutFailureCase> cases = testsupport::putFailureCases();
    const std::string rightPassword = TarsicCommon().getFtpPassword(m_sn);
    for (const auto& item : items) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(item.name) + ", " + c.name);
            bounds.useFor(c.failure == Failure::NoData);
            fs::remove_all(m_ftpRoot);
            const std::string target = m_ftpRoot + "/" + item.remote;
            fs::create_directories(fs::path(target).parent_path());
            // Puts the whole file where the run will write, so an untouched target and a removed
            // one can be told apart afterwards.
            fs::copy_file(item.local, target);
            fs::remove(release);
            // The password is fixed when the server is made, so each case gets a new one with its
            // settings made from scratch.
            m_server = std::make_unique<testsupport::FtpTestServer>(
                m_ftpRoot, c.failure == Failure::RefusedLogIn ? "another password" : rightPassword);
            m_server->setNoData(c.failure == Failure::NoData);
            m_server->setStallAfter(c.failure == Failure::StallAfterHalf
                    ? static_cast<long long>(fs::file_size(item.local) / 2)
                    : -1);
            // Holding after the STORs of the earlier items stops the server at this item's data
            // connection, before its own STOR.
            m_server->setHold(
                c.failure == Failure::StopBeforeTheStor ? item.storesBefore : -1, release);
            // The listing misleads about the medium's size, so that it goes again although it
            // stands whole on the terminal.
            m_server->setExtraListing({mediaName(media[0])});
            ASSERT_NO_FATAL_FAILURE(startServer(0));
            CallbackRecorder rec;
            m_editor->startTransferProgram(request(media), rec.callback());
            if (c.failure == Failure::StopBeforeTheStor) {
                ASSERT_TRUE(testsupport::waitUntil([&] { return m_server->holding(); }, 20s));
                CallbackRecorder stop;
                m_editor->stopProgramTransfer(
                    json {{"sn", m_sn}, {"programName", "p"}}.dump(), stop.callback());
                ASSERT_TRUE(stop.waitFor(1, 20s));
                testsupport::writeRandomFile(release, 1, 1); // the held server goes on
            }
            ASSERT_TRUE(waitFinal(rec, 30s));
            const std::vector<RecordedAnswer> last = finals(rec.all());
            ASSERT_EQ(last.size(), 1u);
            EXPECT_NE(last[0].code, 0);
            // Whether this item's STOR reached the server decides which result is right. The
            // server lists full paths, so just the end is compared, and the size test first keeps
            // the subtraction from going below zero.
            bool storRan = false;
            for (const std::string& stored : m_server->storesReceived())
                storRan = storRan
                    || (stored.size() >= item.remote.size()
                        && stored.compare(
                               stored.size() - item.remote.size(), item.remote.size(), item.remote)
                            == 0);
            // These checks make sure each failure happened at the intended moment. The other
            // failures are left open, and the result is then judged by what the server saw.
            if (c.failure == Failure::StallAfterHalf) {
                EXPECT_TRUE(storRan);
            }
            if (c.failure == Failure::StopBeforeTheStor || c.failure == Failure::RefusedLogIn) {
                EXPECT_FALSE(storRan);
            }
            if (storRan) {
                EXPECT_FALSE(fs::exists(target)) << "a half file stands under the name";
            } else {
                // The upload never began, so the terminal's copy must still have its content, not
                // merely its name.
                EXPECT_EQ(testsupport::md5OfFile(target), testsupport::md5OfFile(item.local))
                    << "the terminal's whole file was touched";
            }
        }
    }
    m_server = std::make_unique<testsupport::FtpTestServer>(m_ftpRoot, rightPassword);
    ASSERT_NO_FATAL_FAILURE(startServer(0));
}

TEST(TransferPathTest, RemoteFoldersStayInsideTheSessionRoot)
{
    // No value means the folder is refused. Empty parts and "." are dropped, so "/sdcard//media/"
    // becomes "sdcard/media", and a path with nothing left is refused. A ".." part is refused even
    // in "a/../b", which would stay inside the root, while "..b" is an ordinary name because whole
    // parts are compared. A backslash and a line break are refused too.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"sdcard/media", "sdcard/media"},
        {"/sdcard//media/", "sdcard/media"},
        {"./a/./b", "a/b"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"..", std::nullopt},
        {"a/../b", std::nullopt},
        {"a\\b", std::nullopt},
        {std::string("a\nb"), std::nullopt},
        {"a/..b", "a/..b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransferPath::remoteFolder(c.first), c.second) << c.first;
}

} // namespace
