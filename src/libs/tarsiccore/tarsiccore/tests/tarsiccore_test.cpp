// Start-up of the core: folders, log, store, stored root, default templates, the start-up
// thread's fetches, the failure codes, repeated initialisations and ping. Each case runs in a
// child process, as the SDK starts once per process.

#include "childrun.h"
#include "httptestserver.h"
#include "posixacl.h"
#include "stdoutcapture.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include "datamanager/datamanager.h"
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"
#include "http/serverlists.h"
#include "records/template/templaterecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

bool isFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Pong {
    int count = 0;
    unsigned short code = 0;
    std::string text;
    std::thread::id thread;
};
Pong g_pong;

void onPong(unsigned short code, const char* text)
{
    ++g_pong.count;
    g_pong.code = code;
    g_pong.text = text;
    g_pong.thread = std::this_thread::get_id();
}

std::string storeText(TarsicFieldName field)
{
    return DataManager::getInstance().getString(field);
}

// Waits until the store field holds the text (the start-up fetches run on their own threads).
bool waitForStore(TarsicFieldName field, const std::string& text)
{
    return testsupport::waitUntil([&] { return storeText(field) == text; }, 10s);
}

const char* const kTimeList = R"({"en":[{"label":"test time","node":"ntp.loopback.test"}]})";
const char* const kNodeList = R"({"en":[{"label":"test node","node":"node.loopback.test"}]})";
const char* const kCumoraList = R"({"care":{"en":[{"key":"k","label":"c","node":"care.test"}]},)"
                                R"("cumora":{"en":[{"key":"k","label":"n","node":"web.test"}]}})";

class TarsicCoreTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
    std::string root() const { return m_dir.path() + "/sdk"; }
};

TEST_F(TarsicCoreTest, StartUpBuildsTheRootAndFetchesTheServerListsFromTheConfiguredHost)
{
    testsupport::HttpTestServer server(nlohmann::json {{"responses",
        {{{"path", "/cumora_api_host/timehost.json"}, {"status", 200}, {"body", kTimeList}},
            {{"path", "/cumora_api_host/host.json"}, {"status", 200}, {"body", kNodeList}},
            {{"path", "/cumora_api_host/nodes.json"}, {"status", 200}, {"body", kCumoraList}}}}});
    ASSERT_TRUE(server.start());
    const std::string host = server.baseUrl();
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        setenv("TARSIC_DOWNLOAD_HOST", host.c_str(), 1);
        ASSERT_EQ(zlInit(root().c_str(), "start-up-credentials"), 0);
        EXPECT_TRUE(isFile(root() + "/log/tarsiccore.log"));
        EXPECT_TRUE(isFile(root() + "/db/tarsiccore.db"));
        EXPECT_TRUE(exists(root() + "/dump"));
        EXPECT_EQ(storeText(TarsicFieldName::SDKRootDir), root());
        EXPECT_EQ(TarsicCoreCommon::getSource().type, 0);
        EXPECT_EQ(TarsicCoreCommon::getSource().platform, 2);

        // The six built-in layouts, with the exact thirds.
        ns::Templates list;
        ns::from_json(nlohmann::json::parse(storeText(TarsicFieldName::PROGRAMTEMPLATE)), list);
        ASSERT_EQ(list.templates.size(), 6u);
        const std::vector<std::size_t> windows = {1, 2, 2, 3, 3, 4};
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(list.templates[i].tplID, static_cast<int>(i + 1));
            EXPECT_TRUE(list.templates[i].isSystemTpl);
            EXPECT_EQ(list.templates[i].size.width, 400);
            EXPECT_EQ(list.templates[i].data.size(), windows[i]);
        }
        // The stored text holds the exact values (the record reader narrows them).
        const nlohmann::json stored
            = nlohmann::json::parse(storeText(TarsicFieldName::PROGRAMTEMPLATE))["templates"];
        for (int w = 0; w < 3; ++w) {
            EXPECT_EQ(stored[3]["data"][w]["width"].get<double>(), 0.333333);
            EXPECT_EQ(stored[4]["data"][w]["height"].get<double>(), 0.333333);
        }
        EXPECT_EQ(stored[3]["data"][2]["left"].get<double>(), 0.666666);
        EXPECT_EQ(stored[4]["data"][1]["top"].get<double>(), 0.333333);
        EXPECT_EQ(stored[0]["data"][0]["width"].get<double>(), 1.0);

        // The start-up thread's three fetches reach the loopback server and are stored.
        EXPECT_TRUE(waitForStore(TarsicFieldName::TIMING_SERVERS_CUMORA, kTimeList));
        EXPECT_TRUE(waitForStore(TarsicFieldName::NODE_SERVERS_CUMORA, kNodeList));
        EXPECT_TRUE(waitForStore(TarsicFieldName::NODE_LIST_CUMORA, kCumoraList));

        const std::string log = readFile(root() + "/log/tarsiccore.log");
        EXPECT_NE(log.find("tarsiccore db & log init ok"), std::string::npos);
        EXPECT_NE(log.find("tarsiccore  init ok"), std::string::npos);
        EXPECT_EQ(log.find("start-up-credentials"), std::string::npos);
    });
    EXPECT_TRUE(child);
    // Nothing else than the three documents was asked for.
    std::vector<std::string> paths;
    for (const testsupport::HttpRequestRecord& r : server.requests()) {
        EXPECT_EQ(r.method, "GET");
        paths.push_back(r.path);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths,
        (std::vector<std::string> {"/cumora_api_host/host.json", "/cumora_api_host/nodes.json",
            "/cumora_api_host/timehost.json"}));
}

// The node list decides where cloud passwords go: a host setting without a scheme is asked
// over TLS (the plain loopback server only sees TLS hellos, and the built-in lists stay), and
// only a setting that says "http://" is asked over plain HTTP.
TEST_F(TarsicCoreTest, ServerListsGoOverTlsUnlessTheHostSettingSaysHttp)
{
    testsupport::HttpTestServer server(nlohmann::json {{"responses",
        {{{"path", "/cumora_api_host/timehost.json"}, {"status", 200}, {"body", kTimeList}},
            {{"path", "/cumora_api_host/host.json"}, {"status", 200}, {"body", kNodeList}},
            {{"path", "/cumora_api_host/nodes.json"}, {"status", 200}, {"body", kCumoraList}}}}});
    ASSERT_TRUE(server.start());
    const std::string bare = "127.0.0.1:" + std::to_string(server.port());
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        setenv("TARSIC_DOWNLOAD_HOST", bare.c_str(), 1);
        EXPECT_EQ(TarsicCore::serverListUrl(TarsicCore::nodeServerPath),
            "https://" + bare + "/cumora_api_host/host.json");
        ASSERT_EQ(zlInit(root().c_str(), "x"), 0);
        EXPECT_TRUE(waitForStore(
            TarsicFieldName::TIMING_SERVERS_CUMORA, ServerLists::builtInTimeServers()));
        EXPECT_TRUE(
            waitForStore(TarsicFieldName::NODE_SERVERS_CUMORA, ServerLists::builtInNodeServers()));
        EXPECT_TRUE(
            waitForStore(TarsicFieldName::NODE_LIST_CUMORA, ServerLists::builtInCumoraNodes()));
    });
    EXPECT_TRUE(child);
    EXPECT_TRUE(server.requests().empty()) << "a server list was asked for over plain HTTP";
    EXPECT_GE(server.tlsHellos(), 3u);
}

TEST_F(TarsicCoreTest, FailuresToOpenTheLogOrTheStoreGiveTheirCodes)
{
    const std::string blocker = m_dir.file("plain-file");
    std::ofstream(blocker) << "x";
    struct Case {
        const char* name;
        std::string root;
        int code;
    };
    const std::vector<Case> cases = {
        {"root below a plain file", blocker + "/sdk", 65286},
        {"empty root", "", 65286},
        {"root of a single slash", "/", 65286},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            EXPECT_EQ(zlInit(c.root.c_str(), "x"), c.code);
            zlPing(&onPong);
            EXPECT_EQ(g_pong.count, 0);
            EXPECT_FALSE(TarsicCore::getInstance().isInitialised());
        });
        EXPECT_TRUE(child);
    }
    const ::testing::AssertionResult nullTexts
        = testsupport::runInChild([&] { EXPECT_EQ(zlInit(nullptr, nullptr), 65286); });
    EXPECT_TRUE(nullTexts);
}

TEST_F(TarsicCoreTest, AStoreThatCannotOpenGives65287AndALaterCallOpensIt)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        ASSERT_EQ(::mkdir(root().c_str(), 0700), 0);
        std::ofstream(root() + "/db") << "not a folder";
        EXPECT_EQ(zlInit(root().c_str(), "x"), 65287);
        EXPECT_TRUE(isFile(root() + "/log/tarsiccore.log"));
        zlPing(&onPong);
        EXPECT_EQ(g_pong.count, 0);
        // Once the obstacle is gone, the next call opens the store; the log stays as it is.
        ASSERT_EQ(std::remove((root() + "/db").c_str()), 0);
        EXPECT_EQ(zlInit(root().c_str(), "x"), 0);
        EXPECT_TRUE(isFile(root() + "/db/tarsiccore.db"));
        zlPing(&onPong);
        EXPECT_EQ(g_pong.count, 1);
    });
    EXPECT_TRUE(child);
}

TEST_F(TarsicCoreTest, RootFormsOfTheInitialisationFunctions)
{
    struct Case {
        const char* name;
        std::string given;
        std::string kept; // the normalised root (the folders are made there)
    };
    const std::string base = m_dir.path();
    const std::vector<Case> cases = {
        {"native separators and one at the end", base + "\\sdk\\", base + "/sdk"},
        {"two slashes at the end: one stays", base + "/sdk//", base + "/sdk/"},
        {"plain root", base + "/sdk", base + "/sdk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            ASSERT_EQ(zlInit(c.given.c_str(), "x"), 0);
            EXPECT_EQ(TarsicCoreAsync::sdkRootDir(), c.kept);
            EXPECT_EQ(storeText(TarsicFieldName::SDKRootDir), c.kept);
            EXPECT_TRUE(isFile(base + "/sdk/log/tarsiccore.log"));
            EXPECT_TRUE(isFile(base + "/sdk/db/tarsiccore.db"));
        });
        EXPECT_TRUE(child);
    }
    // The plain init hands the root on unchanged; zlInitW answers as zlInit; a later
    // initialisation with another root keeps the first log and store but stores the new root.
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        const std::string first = base + "/first";
        const std::string second = base + "/second\\x\\";
        ASSERT_EQ(init(first.c_str(), "x"), 0);
        EXPECT_EQ(initTarsicCore(second.c_str(), "x"), 0);
        EXPECT_EQ(storeText(TarsicFieldName::SDKRootDir), second);
        EXPECT_EQ(zlInitW((base + "/third/").c_str(), "x"), 0);
        EXPECT_EQ(TarsicCoreAsync::devLang(), "CSharp");
        EXPECT_EQ(storeText(TarsicFieldName::SDKRootDir), base + "/third");
        EXPECT_EQ(zlInitPlenta((base + "/third").c_str(), "x"), 0);
        EXPECT_EQ(TarsicCoreAsync::devLang(), "JS");
        EXPECT_EQ(TarsicCoreCommon::getSource().type, 0); // the first call's source stays
        EXPECT_FALSE(exists(base + "/third/log"));
        EXPECT_FALSE(exists(base + "/third/db"));
        EXPECT_TRUE(exists(base + "/third/dump"));
        EXPECT_TRUE(isFile(first + "/log/tarsiccore.log"));
    });
    EXPECT_TRUE(child);
}

TEST_F(TarsicCoreTest, PingAnswersOnlyAfterASuccessfulInitialisation)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        zlPing(&onPong);
        ping(&onPong);
        EXPECT_EQ(g_pong.count, 0);
        ASSERT_EQ(zlInit(root().c_str(), "x"), 0);
        zlPing(&onPong);
        EXPECT_EQ(g_pong.count, 1);
        EXPECT_EQ(g_pong.code, 0);
        EXPECT_EQ(g_pong.text, "pong");
        EXPECT_EQ(g_pong.thread, std::this_thread::get_id());
        ping(&onPong);
        EXPECT_EQ(g_pong.count, 2);
        zlPing(nullptr);
        ping(nullptr);
        SpdLogger::getSpdLog()->flush();
        const std::string log = readFile(root() + "/log/tarsiccore.log");
        EXPECT_NE(log.find("ping callbakck is nullptr"), std::string::npos);
    });
    EXPECT_TRUE(child);
}

TEST_F(TarsicCoreTest, RepeatedInitialisationPausesOnlyForThePlatformIos)
{
    struct Case {
        const char* platform;
        bool pauses;
    };
    for (const Case& c :
        {Case {"ios", true}, Case {"IOS", false}, Case {"ios ", false}, Case {"", false}}) {
        SCOPED_TRACE(c.platform);
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            ASSERT_EQ(zlInit(root().c_str(), "x"), 0);
            zlSetPlatform(c.platform);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(zlInit(root().c_str(), "x"), 0);
            const auto took = std::chrono::steady_clock::now() - start;
            if (c.pauses) {
                EXPECT_GE(took, 300ms);
            } else {
                EXPECT_LT(took, 300ms);
            }
        });
        EXPECT_TRUE(child);
    }
}

TEST_F(TarsicCoreTest, StoredTemplatesAreKeptAndTheirThirdsAdapted)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        ASSERT_EQ(zlInit(root().c_str(), "x"), 0);
        // A store with one customer template: not replaced by a later start-up.
        const std::string customer = R"({"templates":[{"data":[{"height":1.0,"index":0,)"
                                     R"("left":0.0,"top":0.0,"width":0.5,"zindex":0}],)"
                                     R"("isSystemTpl":false,"size":{"height":300,"width":200},)"
                                     R"("tplID":9}]})";
        DataManager::getInstance().setString(TarsicFieldName::PROGRAMTEMPLATE, customer);
        ASSERT_EQ(zlInit(root().c_str(), "x"), 0);
        EXPECT_EQ(storeText(TarsicFieldName::PROGRAMTEMPLATE), customer);

        // The built-in layouts as a template operation leaves them (single-precision values):
        // the next start-up sets the thirds back to their exact values.
        DataManager::getInstance().setString(TarsicFieldName::PROGRAMTEMPLATE, "");
        ASSERT_EQ(zlInit(root().c_str(), "x"), 0);
        ns::Templates list;
        ns::from_json(nlohmann::json::parse(storeText(TarsicFieldName::PROGRAMTEMPLATE)), list);
        ASSERT_EQ(list.templates.size(), 6u);
        list.templates[3].data[0].width = static_cast<double>(0.3333f);
        nlohmann::json j;
        ns::to_json(j, list);
        DataManager::getInstance().setString(TarsicFieldName::PROGRAMTEMPLATE, j.dump());
        ASSERT_EQ(zlInit(root().c_str(), "x"), 0);
        const nlohmann::json again
            = nlohmann::json::parse(storeText(TarsicFieldName::PROGRAMTEMPLATE))["templates"];
        EXPECT_EQ(again[3]["data"][0]["width"].get<double>(), 0.333333);
    });
    EXPECT_TRUE(child);
}

mode_t modeOf(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The SDK's folders and files are the user's alone under a wide umask, whether it makes them
// or finds them made by an earlier run; the host's root folder keeps its own mode, and a root
// the SDK makes (with the folder above it) is the user's alone as well.
TEST_F(TarsicCoreTest, TheFoldersLogAndStoreAreTheUsersAloneWhateverTheUmask)
{
    struct Case {
        const char* name;
        mode_t umask;
        bool rootMade; // the SDK makes the root and the missing folder above it
        bool madeBefore; // the folders and files exist with the umask's modes
    };
    for (const Case& c : {Case {"made by the SDK", 022, false, false},
             Case {"found with wider modes", 022, false, true},
             Case {"root made by the SDK under umask 000", 0, true, false}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string above = dir.path() + "/host";
        const std::string sdk = c.rootMade ? above + "/sdk" : dir.path() + "/sdk";
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            ::umask(c.umask);
            if (!c.rootMade) {
                ASSERT_EQ(::mkdir(sdk.c_str(), 0755), 0);
            }
            if (c.madeBefore) {
                for (const char* folder : {"/log", "/db", "/dump"})
                    ASSERT_EQ(::mkdir((sdk + folder).c_str(), 0755), 0);
                std::ofstream(sdk + "/log/tarsiccore.log") << "old line\n";
                std::ofstream(sdk + "/db/tarsiccore.db");
                ASSERT_EQ(modeOf(sdk + "/log/tarsiccore.log"), 0644u);
            }
            ASSERT_EQ(zlInit(sdk.c_str(), "x"), 0);
            for (const char* folder : {"/log", "/db", "/dump"})
                EXPECT_EQ(modeOf(sdk + folder), 0700u) << folder;
            EXPECT_EQ(modeOf(sdk + "/log/tarsiccore.log"), 0600u);
            EXPECT_EQ(modeOf(sdk + "/db/tarsiccore.db"), 0600u);
            for (const char* side : {"-wal", "-shm"}) {
                const std::string file = sdk + "/db/tarsiccore.db" + side;
                if (exists(file)) {
                    EXPECT_EQ(modeOf(file), 0600u) << side;
                }
            }
            if (c.rootMade) {
                EXPECT_EQ(modeOf(sdk), 0700u);
                EXPECT_EQ(modeOf(above), 0700u);
            } else {
                EXPECT_EQ(modeOf(sdk), 0755u);
            }
        });
        EXPECT_TRUE(child);
    }
}

// What another local user can plant before the SDK starts: a link under the store's name or a
// side file's (followed, it would put the store, which holds the cloud token, where the link
// points), a file of theirs there, or a folder of the SDK's that is a link, theirs, or one that
// others may write. Each is refused with the code of what it is for and a line that says why,
// and nothing is made where a link points.
TEST_F(TarsicCoreTest, PlantedLinksFilesAndFoldersOfOthersAreRefused)
{
    const passwd* nobody = testsupport::chownableOtherUser();
    const bool canChown = nobody != nullptr;
    const uid_t other = nobody ? nobody->pw_uid : 0;
    const gid_t otherGroup = nobody ? nobody->pw_gid : 0;
    enum class Plant { Link, LinkToFolder, OtherUsers, OpenToOthers, OpenToGroup };
    struct Case {
        const char* name;
        const char* path; // below the root
        Plant plant;
        int code;
        const char* line; // in the log, or on standard error when the log cannot start
    };
    const std::vector<Case> cases = {
        {"link at the store", "db/tarsiccore.db", Plant::Link, 65287, "it is a link"},
        {"link at the store's -wal", "db/tarsiccore.db-wal", Plant::Link, 65287, "it is a link"},
        {"link at the store's -shm", "db/tarsiccore.db-shm", Plant::Link, 65287, "it is a link"},
        {"store of another user", "db/tarsiccore.db", Plant::OtherUsers, 65287,
            "it is no plain file of this user"},
        {"-wal of another user", "db/tarsiccore.db-wal", Plant::OtherUsers, 65287,
            "it is no plain file of this user"},
        {"db of another user", "db", Plant::OtherUsers, 65287, "it belongs to another user"},
        {"db others may write", "db", Plant::OpenToOthers, 65287,
            "its group or others may write to it"},
        {"db its group may write", "db", Plant::OpenToGroup, 65287,
            "its group or others may write to it"},
        {"db a link to a folder", "db", Plant::LinkToFolder, 65287, "it is a link"},
        {"log of another user", "log", Plant::OtherUsers, 65286, "it belongs to another user"},
        {"log others may write", "log", Plant::OpenToOthers, 65286,
            "its group or others may write to it"},
        {"log a link to a folder", "log", Plant::LinkToFolder, 65286, "it is a link"},
        {"dump of another user: no dumps there", "dump", Plant::OtherUsers, 0,
            "crash dumps are not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.plant == Plant::OtherUsers && !canChown) {
            std::printf("skipped (needs root and the user nobody): %s\n", c.name);
            continue;
        }
        testsupport::TempDir dir;
        const std::string sdk = dir.path() + "/sdk";
        const std::string target = dir.path() + "/target"; // where a planted link points
        const std::string planted = sdk + "/" + c.path;
        const bool folder = std::string(c.path).find('/') == std::string::npos;
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            ASSERT_EQ(::mkdir(sdk.c_str(), 0700), 0);
            if (!folder) {
                ASSERT_EQ(::mkdir((sdk + "/db").c_str(), 0700), 0);
            }
            switch (c.plant) {
            case Plant::Link:
                ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
                break;
            case Plant::LinkToFolder:
                ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
                ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);
                break;
            case Plant::OtherUsers:
                if (folder) {
                    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
                } else {
                    std::ofstream(planted) << "";
                }
                ASSERT_EQ(::chown(planted.c_str(), other, otherGroup), 0);
                break;
            case Plant::OpenToOthers:
            case Plant::OpenToGroup:
                ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
                ASSERT_EQ(
                    ::chmod(planted.c_str(), c.plant == Plant::OpenToOthers ? 0777 : 0770), 0);
                break;
            }
            testsupport::StdoutCapture capture(dir.path() + "/stderr", STDERR_FILENO);
            ASSERT_TRUE(capture.start());
            const int code = zlInit(sdk.c_str(), "x");
            if (auto logger = SpdLogger::getSpdLog())
                logger->flush();
            const std::string out = capture.stop();
            EXPECT_EQ(code, c.code);
            const std::string said = c.code == 65286 ? out : readFile(sdk + "/log/tarsiccore.log");
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
            EXPECT_NE(said.find(planted), std::string::npos) << said;
            zlPing(&onPong);
            EXPECT_EQ(g_pong.count, c.code == 0 ? 1 : 0);
            // Nothing was made where a link points, nor put into the planted folder.
            if (c.plant == Plant::Link) {
                EXPECT_FALSE(exists(target));
            }
            if (c.plant == Plant::LinkToFolder) {
                EXPECT_TRUE(::rmdir(target.c_str()) == 0) << "the linked folder is not empty";
            }
            struct stat st { };
            ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
            if (folder && c.plant != Plant::LinkToFolder) {
                EXPECT_TRUE(::rmdir(planted.c_str()) == 0) << "the refused folder is not empty";
            }
        });
        EXPECT_TRUE(child);
    }
}

// Whether the user runs, in a process of its own, a swap of the folder: renamed away and a
// folder of its own put in its place.
bool userCanSwap(uid_t user, gid_t group, const std::string& folder)
{
    // Made before the fork: the child of a process with threads allocates nothing (a lock of
    // the allocator may be held by a thread that the child does not have).
    const std::string moved = folder + ".moved";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool swapped = ::setgid(group) == 0 && ::setuid(user) == 0
            && ::rename(folder.c_str(), moved.c_str()) == 0 && ::mkdir(folder.c_str(), 0700) == 0;
        ::_exit(swapped ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// The root is the host's, but a root that another user may change lets that user rename db/ (or
// log/) away between the check and the open by name, and put a folder of theirs there: the
// store, which holds the cloud token, would then be made in it. Such a root is refused with the
// code of the first folder still to open, and nothing is made in it; a root that no other user
// may change, or a sticky one, is taken, and there no other user can swap db/.
TEST_F(TarsicCoreTest, ARootOtherUsersMayChangeIsRefused)
{
    const passwd* nobody = testsupport::chownableOtherUser();
    const bool asOther = nobody != nullptr;
    const char* const open = "its group or others may write to it and it is not sticky";
    const char* const aclOpen
        = "an ACL lets another user or group write to it and it is not sticky";
    const char* const sharedOpen
        = "its group, which other accounts share, may write to it and it is not sticky";
    enum class Before { Nothing, LogOpen }; // LogOpen: an earlier call opened the log elsewhere
    // An ACL entry naming nobody (or its group nogroup) with rwx, or nobody with r-x.
    enum class Acl { None, UserWrites, GroupWrites, UserReads };
    struct Case {
        const char* name;
        mode_t mode;
        bool othersRoot; // the root belongs to nobody
        Before before;
        int code;
        const char* line;
        bool otherGroup = false; // the root's group is not the user's own
        Acl acl = Acl::None;
        bool sharedGroup = false; // the user's group is nogroup, which nobody has too
    };
    const std::vector<Case> cases = {
        {"0700", 0700, false, Before::Nothing, 0, ""},
        {"0775 of the user's own group", 0775, false, Before::Nothing, 0, ""},
        {"0755", 0755, false, Before::Nothing, 0, ""},
        {"sticky 1777", 01777, false, Before::Nothing, 0, ""},
        {"sticky 1770", 01770, false, Before::Nothing, 0, ""},
        {"0777", 0777, false, Before::Nothing, 65286, open},
        {"0775 of another group", 0775, false, Before::Nothing, 65286, open, true},
        {"0757", 0757, false, Before::Nothing, 65286, open},
        {"0777 once the log is open", 0777, false, Before::LogOpen, 65287, open},
        {"another user's 0755", 0755, true, Before::Nothing, 65286, "it belongs to another user"},
        {"0700 with an ACL that lets nobody write", 0700, false, Before::Nothing, 65286, aclOpen,
            false, Acl::UserWrites},
        {"0700 with an ACL that lets nogroup write", 0700, false, Before::Nothing, 65286, aclOpen,
            false, Acl::GroupWrites},
        {"0700 with an ACL that lets nobody read", 0700, false, Before::Nothing, 0, "", false,
            Acl::UserReads},
        {"0775 of the user's own group that other accounts share", 0775, false, Before::Nothing,
            65286, sharedOpen, false, Acl::None, true},
    };
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0); // another user may reach the roots
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.othersRoot || c.otherGroup || c.code == 0 || c.acl != Acl::None || c.sharedGroup)
            && !asOther) {
            std::printf("skipped (needs root and the user nobody): %s\n", c.name);
            continue;
        }
        testsupport::TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const std::string sdk = dir.path() + "/sdk";
        const std::string first = dir.path() + "/first";
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            if (c.before == Before::LogOpen) {
                // The store of the first root cannot open: the log stays open for the next call.
                ASSERT_EQ(::mkdir(first.c_str(), 0700), 0);
                std::ofstream(first + "/db") << "not a folder";
                ASSERT_EQ(zlInit(first.c_str(), "x"), 65287);
            }
            if (c.sharedGroup) {
                ASSERT_EQ(::setgid(nobody->pw_gid), 0); // the folders are made with this group
            }
            ASSERT_EQ(::mkdir(sdk.c_str(), 0700), 0);
            if (c.otherGroup) {
                const group* other = ::getgrnam("nogroup");
                ASSERT_NE(other, nullptr);
                ASSERT_EQ(::chown(sdk.c_str(), static_cast<uid_t>(-1), other->gr_gid), 0);
            }
            ASSERT_EQ(::chmod(sdk.c_str(), c.mode), 0);
            if (c.acl != Acl::None) {
                using testsupport::AclTag;
                ASSERT_TRUE(testsupport::setNamedAcl(sdk,
                    c.acl == Acl::GroupWrites ? AclTag::group : AclTag::user,
                    c.acl == Acl::UserReads ? 05 : 07,
                    c.acl == Acl::GroupWrites ? nobody->pw_gid : nobody->pw_uid))
                    << std::strerror(errno);
            }
            if (c.othersRoot) {
                ASSERT_EQ(::chown(sdk.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            }
            testsupport::StdoutCapture capture(dir.path() + "/stderr", STDERR_FILENO);
            ASSERT_TRUE(capture.start());
            const int code = zlInit(sdk.c_str(), "x");
            if (auto logger = SpdLogger::getSpdLog())
                logger->flush();
            const std::string out = capture.stop();
            EXPECT_EQ(code, c.code);
            zlPing(&onPong);
            EXPECT_EQ(g_pong.count, c.code == 0 ? 1 : 0);
            if (c.code == 0) {
                EXPECT_TRUE(isFile(sdk + "/db/tarsiccore.db"));
                EXPECT_FALSE(userCanSwap(nobody->pw_uid, nobody->pw_gid, sdk + "/db"));
                EXPECT_FALSE(userCanSwap(nobody->pw_uid, nobody->pw_gid, sdk + "/log"));
                return;
            }
            const std::string said
                = c.code == 65286 ? out : readFile(first + "/log/tarsiccore.log");
            EXPECT_NE(said.find(sdk + ": " + c.line), std::string::npos) << said;
            for (const char* folder : {"/log", "/db", "/dump", "/apicalled"})
                EXPECT_FALSE(exists(sdk + folder)) << folder;
            if (asOther && ((c.mode & S_IWOTH) != 0 || c.acl != Acl::None || c.sharedGroup)) {
                // What the refusal keeps from happening: another user may put a db/ there.
                ASSERT_EQ(::mkdir((sdk + "/db").c_str(), 0700), 0);
                EXPECT_TRUE(userCanSwap(nobody->pw_uid, nobody->pw_gid, sdk + "/db"));
            }
        });
        EXPECT_TRUE(child);
    }
}

// A link planted under the log's name is not followed: the SDK starts, logs to standard output
// only, and the file the link names stays as it was.
TEST_F(TarsicCoreTest, ALinkPlantedAtTheLogIsNotFollowed)
{
    const std::string victim = m_dir.path() + "/victim.txt";
    std::ofstream(victim) << "untouched";
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        ASSERT_EQ(::mkdir(root().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((root() + "/log").c_str(), 0700), 0);
        ASSERT_EQ(::symlink(victim.c_str(), (root() + "/log/tarsiccore.log").c_str()), 0);
        ASSERT_EQ(zlInit(root().c_str(), "x"), 0);
        TLOG_ERROR("a line that must not reach the linked file");
        if (auto logger = SpdLogger::getSpdLog())
            logger->flush();
        struct stat st { };
        ASSERT_EQ(::lstat((root() + "/log/tarsiccore.log").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        zlPing(&onPong);
        EXPECT_EQ(g_pong.count, 1);
    });
    EXPECT_TRUE(child);
    EXPECT_EQ(readFile(victim), "untouched");
}

} // namespace
