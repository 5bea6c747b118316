// The settings file and the crash reports: defaults and types of the three values, one reading
// per process, the dump and side file a crash leaves, and their posting at the next start.

#include "childprocess.h"
#include "childrun.h"
#include "forgedpeertext.h"
#include "httptestserver.h"
#include "multipartform.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include "exporttarsiccoreasync.h"
#include "settings/settings.h"
#include "spdlogger/spdlogger.h"
#include "uploaddump/sdksettings.h"
#include "uploaddump/uploaddump.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at each line feed with std::getline. A final line break adds no empty entry, so "a\nb\n"
// gives two entries, while an empty line in between stays as an empty string. The tests count the
// fields of a side file this way, so a stray line break inside a value shows up as one entry too
// many.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// Children inherit the environment, and these variables override the settings file, so a value
// left in the caller's shell would change the expected defaults. It has to run before the first
// SdkSettings::instance() or zlInit() of a child, because the values are taken once and later
// changes have no effect.
void clearSettingsEnvironment()
{
    for (const char* name : {"TARSIC_VERSION", "TARSIC_UPLOAD_DUMP_FILE", "TARSIC_BURY_POINT",
             "TARSIC_CRASH_COLLECTOR_HOST", "TARSIC_CRASH_COLLECTOR_HOST_BACKUP"})
        unsetenv(name);
}

class SettingsFileTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
};

// Each row runs in a child of its own because SdkSettings::instance() keeps its values in a
// static: in one process the second row would still see the values of the first.
TEST_F(SettingsFileTest, ValuesAndDefaults)
{
    struct Case {
        const char* name;
        // A null pointer and "" are different cases: the first leaves no file at all, the second
        // creates a file of zero bytes.
        const char* file; // nullptr: no settings file
        std::string version;
        bool uploadDumpFile;
        bool buryPoint;
    };
    // buryPoint is true by default and uploadDumpFile false, so every row without a usable flag
    // expects false, true. In "a text is no flag" a lenient conversion of "true" and 0 would give
    // true, false, the reverse of both defaults, so the row tells strict typing from lenient.
    const std::vector<Case> cases = {
        {"no file", nullptr, "", false, true},
        {"empty file", "", "", false, true},
        {"not JSON", "{\"version\": \"1\"", "", false, true},
        {"not an object", "[\"version\", \"1\"]", "", false, true},
        {"upload on, usage records off", R"({"uploadDumpFile": true, "buryPoint": false})", "",
            true, false},
        {"usage records off alone", R"({"buryPoint": false})", "", false, false},
        {"a text is no flag", R"({"uploadDumpFile": "true", "buryPoint": 0})", "", false, true},
        {"a number is no version", R"({"version": 3})", "", false, true},
        {"version, other keys ignored", R"({"version": "2.4.1", "other": 1})", "2.4.1", false,
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            clearSettingsEnvironment();
            ::mkdir(m_dir.file("config").c_str(), 0700);
            ::setenv(Settings::fileVariable, m_dir.file("config/conf.ini").c_str(), 1);
            // The rows share m_dir, so the file of the row before is still there and would spoil
            // the "no file" case. From the second row on the mkdir above fails because the folder
            // exists, which does no harm.
            std::remove(m_dir.file("config/conf.ini").c_str());
            // The stream is a temporary that closes at the end of its statement, so the text is in
            // the file before the settings are read.
            if (c.file)
                std::ofstream(m_dir.file("config/conf.ini")) << c.file;
            // The first use in this child, and so the moment of reading: the path variable and the
            // file must be in place by now.
            const SdkSettings& s = SdkSettings::instance();
            EXPECT_EQ(s.version(), c.version);
            EXPECT_EQ(s.uploadDumpFile(), c.uploadDumpFile);
            EXPECT_EQ(s.buryPoint(), c.buryPoint);
        });
        EXPECT_TRUE(child);
    }
}

TEST_F(SettingsFileTest, TheFileIsReadOncePerProcess)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        clearSettingsEnvironment();
        ::mkdir(m_dir.file("config").c_str(), 0700);
        ::setenv(Settings::fileVariable, m_dir.file("config/conf.ini").c_str(), 1);
        std::ofstream(m_dir.file("config/conf.ini")) << R"({"version":"1.0","buryPoint":false})";
        EXPECT_EQ(SdkSettings::instance().version(), "1.0");
        // Opening the stream truncates the file, so the second text replaces the first. It changes
        // both known values and adds a key that the first text lacks.
        std::ofstream(m_dir.file("config/conf.ini"))
            << R"({"version":"2.0","buryPoint":true,"x":"y"})";
        EXPECT_EQ(SdkSettings::instance().version(), "1.0");
        EXPECT_FALSE(SdkSettings::instance().buryPoint());
        // "x" exists only in the second text. Getting the fallback shows that Settings itself kept
        // its first reading, not just the copies in SdkSettings.
        EXPECT_EQ(Settings::text("x", "unread"), "unread");
        // Starting the SDK must not bring in the changed file either; the version is checked once
        // more after it.
        ASSERT_EQ(zlInit((m_dir.path() + "/sdk").c_str(), "x"), 0);
        EXPECT_EQ(SdkSettings::instance().version(), "1.0");
    });
    EXPECT_TRUE(child);
}

// Ways to crash the child, each with the signal it ends by.
struct Crash {
    const char* name;
    // Compared with the signal that ended the child, and looked up as a number in the dump's text.
    int signal;
    // A plain function pointer, so a lambda put in the table can't capture anything.
    void (*run)();
};

// A page mapped with PROT_NONE makes the write fault for certain. Writing through a null pointer
// would be undefined behaviour that the compiler may drop or turn into another signal; volatile
// keeps the store in the program.
void faultOnAProtectedPage()
{
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// The order matters: tests pick the segmentation fault as crashes()[0] and the abort as
// crashes()[1]. New kinds belong at the end.
const std::vector<Crash>& crashes()
{
    // The last three use raise(), which delivers the signal without the hardware fault behind it,
    // so they don't depend on how a processor treats a division by zero or a misaligned access.
    static const std::vector<Crash> all = {
        {"segmentation fault", SIGSEGV, &faultOnAProtectedPage},
        {"abort", SIGABRT, [] { std::abort(); }},
        {"floating point signal", SIGFPE, [] { ::raise(SIGFPE); }},
        {"bus error signal", SIGBUS, [] { ::raise(SIGBUS); }},
        {"illegal instruction signal", SIGILL, [] { ::raise(SIGILL); }},
    };
    return all;
}

// The children of one test run one after another under the same root, which is how a dump left by
// crashChild() is found by nextStart(). The root lies in the test's own temporary folder, so file
// counts start from zero in each test.
class CrashReportTest : public ::testing::Test {
protected:
    std::string root() const { return m_dir.path() + "/sdk"; }
    // Must match the folder that installDumpHandler() derives from the root.
    std::string dumpFolder() const { return root() + "/dump"; }

    // Starts the SDK in a child that then crashes; the crash must end the child.
    void crashChild(const Crash& crash)
    {
        const testsupport::ChildResult r = testsupport::runChild([&] {
            clearSettingsEnvironment();
            // Set before zlInit(), since the handler is given the version when it is installed.
            // Uploading is left at its default, off, so a second crashing child doesn't post the
            // dump of the first.
            setenv("TARSIC_VERSION", "9.8.7", 1);
            // Exit code 3 means that start-up failed and 4 that the crash came back, so neither
            // can pass for a crash. _Exit also skips the exit handlers and static destructors in
            // the child.
            if (zlInit(root().c_str(), "crash-credentials") != 0)
                std::_Exit(3);
            crash.run();
            std::_Exit(4); // not reached
        });
        // The signal ends the child, or the handler installed before ours (a sanitizer's) ends
        // it with its own exit code.
        if (r.signalled) {
            EXPECT_EQ(r.signal, crash.signal);
        } else {
            EXPECT_TRUE(r.exited && r.exitCode != 0 && r.exitCode != 3 && r.exitCode != 4)
                << r.exitCode;
        }
    }

    // The next start of the SDK under the same root, with the given settings.
    void nextStart(const std::vector<std::pair<std::string, std::string>>& settings)
    {
        const ::testing::AssertionResult child = testsupport::runInChild([&] {
            clearSettingsEnvironment();
            for (const auto& s : settings)
                setenv(s.first.c_str(), s.second.c_str(), 1);
            // The log grows across starts under one root, so the wait is for one line more than
            // before: with two such lines already there, it ends at the third. The count must be
            // taken before zlInit(), or a quick start-up thread could add its line first and the
            // wait would run out.
            const std::size_t earlier = testsupport::occurrences(
                testsupport::readWholeFile(root() + "/log/tarsiccore.log"),
                "getBuryPoint() return");
            EXPECT_EQ(zlInit(root().c_str(), "crash-credentials"), 0);
            // The start-up thread posts the dumps, then reports the usage-record setting: wait
            // for that line (a process that ends earlier stops the posting between two files).
            EXPECT_TRUE(testsupport::waitUntil(
                [&] {
                    // The logger may still hold the line in its buffer while the file is being
                    // polled, so each try flushes first.
                    SpdLogger::getSpdLog()->flush();
                    return testsupport::occurrences(
                               testsupport::readWholeFile(root() + "/log/tarsiccore.log"),
                               "getBuryPoint() return")
                        > earlier;
                },
                std::chrono::seconds(10)));
        });
        EXPECT_TRUE(child);
    }

    testsupport::TempDir m_dir;
};

TEST_F(CrashReportTest, ACrashLeavesADumpAndItsSideFile)
{
    for (const Crash& crash : crashes()) {
        SCOPED_TRACE(crash.name);
        // A fresh folder for each kind of crash, so that exactly two files are expected every
        // time.
        testsupport::TempDir dir;
        const std::string folder = dir.path() + "/sdk/dump";
        const testsupport::ChildResult r = testsupport::runChild([&] {
            clearSettingsEnvironment();
            setenv("TARSIC_VERSION", "9.8.7", 1);
            if (zlInit((dir.path() + "/sdk").c_str(), "crash-credentials") != 0)
                std::_Exit(3);
            crash.run();
            std::_Exit(4);
        });
        // The signal isn't compared here, as a sanitizer's handler may turn it into an exit code;
        // the dump's own text is checked for it below.
        EXPECT_FALSE(r.exited && (r.exitCode == 0 || r.exitCode == 3 || r.exitCode == 4));

        const std::vector<std::string> names = testsupport::filesIn(folder);
        // Stops here on a wrong count because both names are indexed next. The names come sorted,
        // which puts the ".dmp" file before the ".txt" file of the same id.
        ASSERT_EQ(names.size(), 2u) << "child signal " << r.signal << ", exit code " << r.exitCode;
        const std::string id = names[0].substr(0, names[0].size() - 4);
        // The form of a random (version 4) UUID in lower case: the third group starts with 4 and
        // the fourth with 8, 9, a or b, as in 1b4e28ba-2fa1-4d3c-a1b2-0123456789ab.
        EXPECT_TRUE(std::regex_match(
            id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
            << id;
        EXPECT_EQ(names[0], id + ".dmp");
        EXPECT_EQ(names[1], id + ".txt");

        const std::string dump = testsupport::readWholeFile(folder + "/" + id + ".dmp");
        // The " (" after the number closes it, so that "signal: 1" could not match a dump that
        // says 11.
        EXPECT_NE(dump.find("signal: " + std::to_string(crash.signal) + " ("), std::string::npos);
        // The address right after the heading shows that at least one frame was written, not
        // merely the heading.
        EXPECT_NE(dump.find("\nbacktrace:\n0x"), std::string::npos);
        EXPECT_NE(dump.find("\nmaps:\n"), std::string::npos);
        EXPECT_NE(dump.find("libtarsiccore.so"), std::string::npos);

        const std::vector<std::string> side
            = lines(testsupport::readWholeFile(folder + "/" + id + ".txt"));
        ASSERT_EQ(side.size(), 7u);
        EXPECT_EQ(side[0], folder + "/" + id + ".dmp");
        EXPECT_EQ(side[1], "Zelvoran");
        EXPECT_EQ(side[2], "tarsiccore_uploaddump_test");
        EXPECT_EQ(side[3], "9.8.7");
        // readlink() writes no terminating zero. The buffer starts zeroed and one byte is held
        // back, so the text ends properly even when the path fills the rest.
        char exe[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
        EXPECT_EQ(side[4], exe);
        const std::regex stamp("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");
        EXPECT_EQ(side[5].rfind("StartTime:", 0), 0u);
        // 10 is the length of "StartTime:", and 12 below that of "CurrentTime:"; what remains must
        // be the time stamp alone.
        EXPECT_TRUE(std::regex_match(side[5].substr(10), stamp)) << side[5];
        EXPECT_EQ(side[6].rfind("CurrentTime:", 0), 0u);
        EXPECT_TRUE(std::regex_match(side[6].substr(12), stamp)) << side[6];
        // Fixed-width stamps with the largest unit first sort as text in order of time: 09:59:59
        // comes before 10:00:00. Equal stamps are allowed, since the child may crash within the
        // second it started.
        EXPECT_LE(side[5].substr(10), side[6].substr(12));
    }
}

// The side file is read line by line: a version set with a line break (or an escape sequence)
// stays on its own line and forges no field.
TEST_F(CrashReportTest, TheSideFileKeepsEachTextOnItsOwnLine)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/sdk/dump";
    const testsupport::ChildResult r = testsupport::runChild([&] {
        clearSettingsEnvironment();
        // The version carries a complete false StartTime line and then a terminal escape sequence.
        // The hex escape in the literal ends at "[", which is no hex digit.
        setenv("TARSIC_VERSION", "9.8.7\nStartTime:2000-01-01 00:00:00\x1b[2J", 1);
        if (zlInit((dir.path() + "/sdk").c_str(), "crash-credentials") != 0)
            std::_Exit(3);
        std::abort();
    });
    EXPECT_FALSE(r.exited && (r.exitCode == 0 || r.exitCode == 3));
    const std::vector<std::string> names = testsupport::filesIn(folder);
    ASSERT_EQ(names.size(), 2u);
    const std::string side = testsupport::readWholeFile(folder + "/" + names[1]);
    const std::vector<std::string> fields = lines(side);
    // An unescaped line break in the version would make this eight.
    ASSERT_EQ(fields.size(), 7u) << side;
    // The line break has become two characters, a backslash and an n, and the escape byte the four
    // characters \x1b.
    EXPECT_EQ(fields[3], "9.8.7\\nStartTime:2000-01-01 00:00:00\\x1b[2J");
    EXPECT_EQ(fields[5].rfind("StartTime:", 0), 0u);
    EXPECT_NE(fields[5], "StartTime:2000-01-01 00:00:00");
    // Searches the whole file, so the raw byte may not turn up in any other field either.
    EXPECT_EQ(side.find('\x1b'), std::string::npos);
}

TEST_F(CrashReportTest, TheNextStartPostsTheDumpsAndDeletesThem)
{
    testsupport::HttpTestServer collector(testsupport::HttpTestServer::answer(200, "stored"));
    ASSERT_TRUE(collector.start());
    crashChild(crashes()[0]);
    crashChild(crashes()[1]);
    std::vector<std::string> before = testsupport::filesIn(dumpFolder());
    // Two crashes with a dump and a side file each. The second start left the first dump alone
    // because uploading was off.
    ASSERT_EQ(before.size(), 4u);
    std::vector<std::string> dumps;
    std::map<std::string, std::string> contents;
    for (const std::string& name : before) {
        // The length test comes first because size() is unsigned: for a name of one character,
        // size() - 4 wraps to a huge position and compare() would throw.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dmp") == 0) {
            dumps.push_back(name);
            // Read now, since a posted dump is deleted and could not be compared afterwards.
            contents[name] = testsupport::readWholeFile(dumpFolder() + "/" + name);
        }
    }
    ASSERT_EQ(dumps.size(), 2u);

    // The version is given again because the form carries the version of the process that posts,
    // not the one noted at the crash.
    nextStart({{"TARSIC_UPLOAD_DUMP_FILE", "true"}, {"TARSIC_VERSION", "9.8.7"},
        {"TARSIC_CRASH_COLLECTOR_HOST", collector.baseUrl()}});

    const std::vector<testsupport::HttpRequestRecord> requests = collector.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const testsupport::HttpRequestRecord& r = requests[i];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/crashreports");
        const std::vector<testsupport::FormPart> parts
            = testsupport::parseMultipart(r.header("Content-Type"), r.body);
        ASSERT_EQ(parts.size(), 5u);
        // The text fields come first and the file last. That is not the key order of the map that
        // dumpcallback() fills, where "upload_file_minidump" would precede "ver".
        const std::vector<std::string> order = {"hostname", "ip", "prod", "ver"};
        for (std::size_t p = 0; p < order.size(); ++p) {
            EXPECT_EQ(parts[p].name, order[p]);
            EXPECT_FALSE(parts[p].hasFileName);
        }
        EXPECT_EQ(parts[0].content, "");
        EXPECT_EQ(parts[1].content, "");
        EXPECT_EQ(parts[2].content, "crash-credentials");
        EXPECT_EQ(parts[3].content, "9.8.7");
        EXPECT_EQ(parts[4].name, "upload_file_minidump");
        EXPECT_EQ(parts[4].fileName, dumps[i]); // in name order
        EXPECT_EQ(parts[4].content, contents[dumps[i]]);
    }
    // Posted dumps are deleted; the side files stay.
    for (const std::string& name : testsupport::filesIn(dumpFolder()))
        EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    EXPECT_EQ(testsupport::filesIn(dumpFolder()).size(), 2u);
}

// The collector's reply is the peer's text: the log shows it escaped, inside its own line.
TEST_F(CrashReportTest, TheCollectorsReplyReachesTheLogEscaped)
{
    testsupport::HttpTestServer collector(
        testsupport::HttpTestServer::answer(200, testsupport::forgedPeerText()));
    ASSERT_TRUE(collector.start());
    crashChild(crashes()[1]);
    nextStart({{"TARSIC_UPLOAD_DUMP_FILE", "true"},
        {"TARSIC_CRASH_COLLECTOR_HOST", collector.baseUrl()}});
    // A single request: the 200 settles the dump at the first collector, whatever text the reply
    // holds.
    ASSERT_EQ(collector.requests().size(), 1u);
    // The expected text begins with the prefix that dumpcallback() logs, so a change to that
    // message has to be made here too.
    EXPECT_TRUE(testsupport::holdsForgedTextEscaped(
        testsupport::readWholeFile(root() + "/log/tarsiccore.log"),
        "http upload response = " + testsupport::forgedPeerTextEscaped()));
}

TEST_F(CrashReportTest, TheSecondCollectorTakesOverAndNothingIsSentWhenSwitchedOff)
{
    testsupport::HttpTestServer backup(testsupport::HttpTestServer::answer(200, "ok"));
    ASSERT_TRUE(backup.start());
    crashChild(crashes()[1]);
    ASSERT_EQ(testsupport::filesIn(dumpFolder()).size(), 2u);

    // Switched off (the default): the dump waits.
    nextStart({{"TARSIC_CRASH_COLLECTOR_HOST_BACKUP", backup.baseUrl()}});
    // Switched off means neither sent nor deleted: the dump and its side file are both still
    // there.
    EXPECT_TRUE(backup.requests().empty());
    ASSERT_EQ(testsupport::filesIn(dumpFolder()).size(), 2u);

    // The first collector cannot be reached: the second gets the dump.
    const int closed = testsupport::closedLoopbackPort();
    nextStart({{"TARSIC_UPLOAD_DUMP_FILE", "1"},
        {"TARSIC_CRASH_COLLECTOR_HOST", "http://127.0.0.1:" + std::to_string(closed)},
        {"TARSIC_CRASH_COLLECTOR_HOST_BACKUP", backup.baseUrl()}});
    ASSERT_EQ(backup.requests().size(), 1u);
    EXPECT_EQ(backup.requests()[0].path, "/crashreports");
    // The side file is what remains.
    EXPECT_EQ(testsupport::filesIn(dumpFolder()).size(), 1u);
}

// A collector that answers at all has not yet taken the dump: only a 2xx lets it go, from
// either collector; an error page or a redirect keeps it for the next start.
TEST_F(CrashReportTest, ADumpIsRemovedOnlyWhenACollectorAnswers2xx)
{
    testsupport::HttpTestServer first;
    testsupport::HttpTestServer second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    crashChild(crashes()[1]);
    ASSERT_EQ(testsupport::filesIn(dumpFolder()).size(), 2u);
    // One dump serves all the rows, so the row that gets it accepted must stay last. With 500/503
    // and 302/404 neither answer lies within 200 to 299 and the dump stays; with 500/201 the
    // second collector takes it and none is left.
    const struct {
        int first;
        int second;
        std::size_t dumpsLeft;
    } rows[] = {{500, 503, 1}, {302, 404, 1}, {500, 201, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + "/" + std::to_string(row.second));
        first.setScript(testsupport::HttpTestServer::answer(row.first, "first"));
        second.setScript(testsupport::HttpTestServer::answer(row.second, "second"));
        // Makes the request counts below those of this row alone.
        first.clearRequests();
        second.clearRequests();
        nextStart(
            {{"TARSIC_UPLOAD_DUMP_FILE", "true"}, {"TARSIC_CRASH_COLLECTOR_HOST", first.baseUrl()},
                {"TARSIC_CRASH_COLLECTOR_HOST_BACKUP", second.baseUrl()}});
        // Each collector is asked exactly once per start: a refusal leads to the second address,
        // not to a repeat.
        EXPECT_EQ(first.requests().size(), 1u);
        EXPECT_EQ(second.requests().size(), 1u);
        // Counts the dumps only, because the side file stays in every row.
        std::size_t dumps = 0;
        for (const std::string& name : testsupport::filesIn(dumpFolder()))
            dumps += name.size() > 4 && name.compare(name.size() - 4, 4, ".dmp") == 0 ? 1 : 0;
        EXPECT_EQ(dumps, row.dumpsLeft);
    }
}

// What can lie in the dump folder besides dumps: a link to a file elsewhere, another user's
// file and a folder, each named like a dump. None is sent or removed; the plain dump is.
TEST_F(CrashReportTest, OnlyPlainDumpsOfThisUserAreSentAndRemoved)
{
    testsupport::HttpTestServer collector(testsupport::HttpTestServer::answer(200, "stored"));
    ASSERT_TRUE(collector.start());
    // Null when the test can't give a file to another user; that part is then left out with a
    // printed note, and the rest still runs.
    const passwd* nobody = testsupport::chownableOtherUser();
    const bool canChown = nobody != nullptr;
    // No crash has created the folders here, so the test does. Mode 0700 is needed because a
    // folder open to others would be refused as a whole and nothing would be posted.
    ASSERT_EQ(::mkdir(root().c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dumpFolder().c_str(), 0700), 0);
    const std::string outside = m_dir.path() + "/outside.txt";
    const std::string secret = "not a dump 5Kq";
    std::ofstream(outside) << secret;
    std::ofstream(dumpFolder() + "/a.dmp") << "the dump";
    ASSERT_EQ(::symlink(outside.c_str(), (dumpFolder() + "/link.dmp").c_str()), 0);
    ASSERT_EQ(::mkdir((dumpFolder() + "/x.dmp").c_str(), 0700), 0);
    std::ofstream(dumpFolder() + "/x.dmp/inner") << secret;
    // Kept in name order, as the listing is compared with it directly.
    std::vector<std::string> kept = {"link.dmp", "x.dmp"};
    if (canChown) {
        std::ofstream(dumpFolder() + "/theirs.dmp") << secret;
        ASSERT_EQ(
            ::chown((dumpFolder() + "/theirs.dmp").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        // "theirs.dmp" sorts between "link.dmp" and "x.dmp", hence position 1.
        kept.insert(kept.begin() + 1, "theirs.dmp");
    } else {
        std::printf("another user's dump not tried (needs root and the user nobody)\n");
    }

    nextStart({{"TARSIC_UPLOAD_DUMP_FILE", "true"},
        {"TARSIC_CRASH_COLLECTOR_HOST", collector.baseUrl()}});

    const std::vector<testsupport::HttpRequestRecord> requests = collector.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<testsupport::FormPart> parts
        = testsupport::parseMultipart(requests[0].header("Content-Type"), requests[0].body);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[4].fileName, "a.dmp");
    EXPECT_EQ(parts[4].content, "the dump");
    // Searches the whole body, so the other files' text would be noticed under any field or file
    // name.
    EXPECT_EQ(requests[0].body.find(secret), std::string::npos);
    // The listing holds links and folders as well as plain files, so all the entries that had to
    // stay show up in it, and only "a.dmp" may be gone.
    std::vector<std::string> left;
    for (const std::string& name : testsupport::filesIn(dumpFolder()))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dmp") == 0)
            left.push_back(name);
    EXPECT_EQ(left, kept);
    // The link must not have led to its target being changed, nor the folder to its contents being
    // removed.
    EXPECT_EQ(testsupport::readWholeFile(outside), secret);
    EXPECT_EQ(testsupport::readWholeFile(dumpFolder() + "/x.dmp/inner"), secret);
}

// Needs no child: crashCollectorUrl() asks Settings on each call and keeps nothing, so the host
// can change between two calls in one process.
TEST(CrashCollectorUrlTest, DefaultsAreUnconfiguredHosts)
{
    unsetenv("TARSIC_CRASH_COLLECTOR_HOST");
    unsetenv("TARSIC_CRASH_COLLECTOR_HOST_BACKUP");
    // A path that doesn't exist leaves the settings without file values, so the built-in hosts
    // show.
    Settings::load("/nonexistent/conf.ini");
    EXPECT_EQ(crashCollectorUrl(false), "https://crash.tarsic.invalid/crashreports");
    EXPECT_EQ(crashCollectorUrl(true), "https://crash-backup.tarsic.invalid/crashreports");
    setenv("TARSIC_CRASH_COLLECTOR_HOST", "reports.example.test", 1);
    EXPECT_EQ(crashCollectorUrl(false), "https://reports.example.test/crashreports");
    // This runs in the test process itself, where the variable would otherwise reach later tests.
    unsetenv("TARSIC_CRASH_COLLECTOR_HOST");
}

} // namespace
