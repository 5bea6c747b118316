/*
 * Checks TarsicCommon through its public methods, comparing results with literal values, with
 * files written by the test, or with the system clock. Each test builds its own object, and those
 * that touch files work inside a temporary directory of their own. Two tests also change state
 * shared by the whole process: the digest test opens the DataManager singleton's store and closes
 * it at the end, and the probe test sets and then unsets an environment variable. Within a test
 * the order of steps matters, because later checks rely on files made or removed earlier.
 */
#include "tarsiccommon/tarsiccommon.h"

#include "records/programtransfer/programtransferrecords.h"

#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TarsicCommon, NameSplittingAndNumbers)
{
    TarsicCommon c;
    // The splitters differ in which separator counts: for "c.tar.gz" the suffix starts after the
    // last dot ("gz"), while the part before the first dot is "c". Folders are not stripped first,
    // so "a/b/c.mp4" gives "a/b/c".
    const struct {
        std::string in, last, suffix, beforeDot;
    } names[] = {
        {"a/b/c.mp4", "c.mp4", "mp4", "a/b/c"},
        {"c.tar.gz", "c.tar.gz", "gz", "c"},
        {"noslash", "noslash", "noslash", "noslash"},
        {"dir/", "", "dir/", "dir/"},
        {"", "", "", ""},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.in);
        EXPECT_EQ(c.spliteString(n.in), n.last);
        EXPECT_EQ(c.spliteStringGetSuffix(n.in), n.suffix);
        EXPECT_EQ(c.throughNameGetMD5(n.in), n.beforeDot);
    }
    // Parsing starts at index 7, the length of "program", whatever the first seven characters are.
    // The result type has 64 bits, yet the accepted range ends at 2147483647: one more gives 0,
    // the same answer as for text that is no number.
    const struct {
        std::string name;
        std::int64_t id;
    } programs[] = {{"program12", 12}, {"program", 0}, {"prog", 0}, {"programX1", 0},
        {"program2147483647", 2147483647}, {"program2147483648", 0}, {"program-5", -5}};
    for (const auto& p : programs)
        EXPECT_EQ(c.programNameToProgramID(p.name), p.id) << p.name;
    EXPECT_EQ(c.intToString(-42), "-42");
    // The two bytes C3 BC are one UTF-8 character and are escaped one by one. The slash is escaped
    // too, so a whole path or URL passed in loses its separators.
    EXPECT_EQ(c.stringUnicode("a b/\xC3\xBC-._~"), "a%20b%2F%C3%BC-._~");
    EXPECT_EQ(c.getStringMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Outside Latin-1 a character becomes "?" before the digest.
    EXPECT_EQ(c.getStringMD5("\xE4\xB8\xAD"), c.getStringMD5("?"));
    EXPECT_EQ(c.getStringMD5("\xC3\xBC"), "cf0eece3a23b680f6266a21aabba4d32")
        << "u-umlaut as the Latin-1 byte";
    // The literal pins the digest of "?" itself; the comparison of two calls above would also hold
    // if both were wrong in the same way.
    EXPECT_EQ(c.getStringMD5("\xE4\xB8\xAD"), "d1457b72c3fb323a2671125aef3eab5d");
}

TEST(TarsicCommon, TimeConversions)
{
    TarsicCommon c;
    // 86400 is exactly one day, and 1709251199 is one second before 1 March 2024, which shows that
    // the leap day is accepted. The rejected rows cover month 13, 29 February in a common year,
    // hour 24, a "T" separator and a one-digit month.
    const struct {
        std::string text;
        std::int64_t seconds;
    } rows[] = {
        {"1970-01-02 00:00:00", 86400},
        {"2024-02-29 23:59:59", 1709251199},
        {"1970-13-01 00:00:00", 4294967295LL},
        {"2023-02-29 00:00:00", 4294967295LL},
        {"2024-01-01 24:00:00", 4294967295LL},
        {"2024-01-01T00:00:00", 4294967295LL},
        {"2024-1-01 00:00:00", 4294967295LL},
        {"", 4294967295LL},
    };
    for (const auto& r : rows)
        EXPECT_EQ(c.timeToUTCMill(r.text), r.seconds) << r.text;
    // The clock is read once before the three calls, so a second may turn over in between; the
    // tolerance of 2 absorbs that.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_NEAR(std::stoll(c.getCurrentTime()), now, 2);
    EXPECT_NEAR(c.getCurrentTime2Int(), now, 2);
    EXPECT_NEAR(c.getCurrentTime2MilliSecond().toLongLong() / 1000, now, 2);
}

// Names are the rest of the line after the fixed fields, blanks included; sizes are read
// whatever the padding between the fields.
TEST(TarsicCommon, FtpListingParsing)
{
    testsupport::TempDir dir;
    const std::string listing = dir.file("filelist.txt");
    // The rows mix both line ends, so a carriage return must not stay in a name. One row has no
    // group column, and another repeats a date inside its name, where only the first date ends the
    // fixed fields.
    std::ofstream(listing, std::ios::binary)
        << "-rw-r--r-- 1 0 0 2048 Jan 01 12:00 clip.mp4\r\n"
        << "drwxr-xr-x 2 0 0 4096 Jan 01 12:00 folder\r\n"
        << "-rw-r--r--   1 owner    group        77 Mar 05 2023 padded.txt\r\n"
        << "-rw-r--r-- 1 0 0 99 Jan  1 12:00 shifted.bin\n"
        << "-rw-r--r-- 1 0 0 10 Jan 01 12:00 two words.txt\n"
        << "-rw-r--r--   1 owner    group        12 Dec 27 05:00 a  b 2024 Jan 01 12:00 c\r\n"
        << "-rw-r--r-- 1 ftp 5 Feb 02 2021 no group.log\n"
        << "lrwxrwxrwx 1 0 0 7 Jan 01 12:00 latest log -> run 1.log\n"
        << "\n"
        << "name-only\n";
    TarsicCommon c;
    const ns::FileInfos infos = c.getFTPFileNames(listing);
    // The directory row is dropped, while the link is listed under its target, "run 1.log", with
    // the link's own size of 7. A blank line still yields an entry with an empty name, and a line
    // without fields becomes a name of size 0.
    const std::vector<std::pair<std::string, int>> expected {{"clip.mp4", 2048}, {"padded.txt", 77},
        {"shifted.bin", 99}, {"two words.txt", 10}, {"a  b 2024 Jan 01 12:00 c", 12},
        {"no group.log", 5}, {"run 1.log", 7}, {"", 0}, {"name-only", 0}};
    // Stops the test on a mismatch, since the loop below indexes the result by the expected count.
    ASSERT_EQ(infos.fileInfos.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(infos.fileInfos[i].name, expected[i].first);
        EXPECT_EQ(infos.fileInfos[i].size, expected[i].second);
    }
    EXPECT_TRUE(c.getFTPFileNames(dir.file("missing.txt")).fileInfos.empty());
}

TEST(TarsicCommon, FileAndFolderChores)
{
    testsupport::TempDir dir;
    TarsicCommon c;
    const std::string folder = dir.file("f");
    EXPECT_FALSE(c.clearFile(folder));
    EXPECT_TRUE(c.createDir(folder + "/x/y"));
    EXPECT_TRUE(c.createDir(folder + "/x/y")) << "an existing folder";
    std::ofstream(folder + "/b.txt") << "bb";
    std::ofstream(folder + "/A.txt") << "a";
    std::ofstream(folder + "/.hidden") << "h";
    std::ofstream(folder + "/x/inner.mp4") << "i";
    std::ofstream(folder + "/x/y/deep.mp4") << "d";
    std::ofstream(folder + "/top.mp4") << "t";
    EXPECT_EQ(c.getFileNames(folder), (std::vector<std::string> {"A.txt", "b.txt", "top.mp4"}));
    EXPECT_TRUE(c.getFileNames(dir.file("none")).empty());
    EXPECT_EQ(c.getSignalFileSize(folder + "/b.txt"), 2);
    EXPECT_EQ(c.getSignalFileSize(""), 0);
    EXPECT_EQ(c.getSignalFileSize(folder + "/gone"), 0);
    ns::SendProgramFilePaths paths;
    paths.programPath = folder + "/b.txt"; // not counted
    EXPECT_EQ(c.getFileTotalSize(paths), 0);
    // The keys are the paths that get measured. A.txt and top.mp4 hold one byte each and the
    // missing file adds 0, which makes 2; the two bytes of b.txt stay out.
    paths.mediasPath = {
        {folder + "/A.txt", "A.txt"}, {folder + "/top.mp4", "top.mp4"}, {folder + "/gone", "gone"}};
    EXPECT_EQ(c.getFileTotalSize(paths), 2);

    // Deepest matches first; earlier entries of the found list stay in front.
    std::vector<std::string> found {"earlier"};
    const auto copy = c.searchFile(folder, {"*.mp4"}, found);
    // The expected paths are made canonical because the search reports resolved paths, which
    // differ from the given folder when a link lies on the way to it.
    EXPECT_EQ(found,
        (std::vector<std::string> {"earlier", fs::canonical(folder).string() + "/x/y/deep.mp4",
            fs::canonical(folder).string() + "/x/inner.mp4",
            fs::canonical(folder).string() + "/top.mp4"}));
    EXPECT_EQ(copy, found);
    // A link back up the tree does not make the walk endless.
    fs::create_directory_symlink(folder, folder + "/x/loop");
    // A fresh list is needed, as the search appends and would otherwise keep the earlier matches
    // in the count.
    std::vector<std::string> again;
    c.searchFile(folder, {"deep.mp4"}, again);
    EXPECT_EQ(again.size(), 1u);

    EXPECT_TRUE(c.clearFile(folder));
    EXPECT_TRUE(c.getFileNames(folder).empty());
    EXPECT_TRUE(fs::exists(folder + "/.hidden"));
    EXPECT_TRUE(fs::exists(folder + "/x/inner.mp4"));

    const std::string json = dir.file("out.json");
    // The old text is longer than the new one, so a write that failed to truncate would leave a
    // visible tail.
    std::ofstream(json) << "old content that is longer";
    EXPECT_TRUE(c.writeJsonFile(json, "{\"a\":\"\xC3\xBC\"}"));
    EXPECT_EQ(testsupport::readWholeFile(json), "{\"a\":\"\xC3\xBC\"}\n");
    EXPECT_FALSE(c.writeJsonFile(dir.file("no/such/dir/x.json"), "{}"));
}

TEST(TarsicCommon, FileDigestIsCachedInTheStoreForItsFile)
{
    testsupport::TempDir dir;
    // The store must be open before the first digest is requested, or the look-up by path further
    // down would have nothing to find.
    ASSERT_TRUE(DataManager::getInstance().init(dir.path() + "/", "md5.db"));
    TarsicCommon c;
    const std::string file = dir.file("media.bin");
    testsupport::writeRandomFile(file, 3 << 20, 31);
    const std::string digest = testsupport::md5OfFile(file);
    EXPECT_EQ(c.getFileMD5(file), digest);
    // Asking the store directly shows that getFileMD5 saved its result under the file's path.
    EXPECT_EQ(DataManager::getInstance().getMD5FromMediaPath(file), digest);
    // The cached digest answers only for the file it was made from: a vanished file has none.
    fs::remove(file);
    EXPECT_EQ(c.getFileMD5(file), "");
    EXPECT_EQ(c.getFileMD5(""), "");
    EXPECT_EQ(c.getFileMD5(dir.file("never.bin")), "");
    // A failed read must not leave a digest behind in the store.
    EXPECT_EQ(DataManager::getInstance().getMD5FromMediaPath(dir.file("never.bin")), "");
    // The singleton outlives this test while its database lies in the temporary directory, so it
    // is closed before that directory object is destroyed.
    DataManager::getInstance().close();
}

TEST(TarsicCommon, ReachabilityProbesAgainstLoopback)
{
    TarsicCommon c;
    // The same object answers differently after each change, so the host is looked up anew on
    // every probe rather than fixed at construction.
    setenv("TARSIC_INTERNET_PROBE_HOST", "localhost", 1);
    EXPECT_TRUE(c.hasInternet());
    setenv("TARSIC_INTERNET_PROBE_HOST", "", 1);
    EXPECT_FALSE(c.hasInternet());
    unsetenv("TARSIC_INTERNET_PROBE_HOST");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.hasInternet()) << "the placeholder host must never resolve";
    EXPECT_EQ(c.getWebResponseTime("anything.tarsic.invalid"), 10000);
    // One limit covers both failed look-ups together; 10000 is the failure value, not time
    // actually spent waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s)
        << "a reserved name was sent to the resolver";
    const int ms = c.getWebResponseTime("127.0.0.1");
    // Zero is a valid result, since resolving a numeric address can take less than a millisecond.
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 10000);
    EXPECT_EQ(c.getWebResponseTime(""), 10000);
}
