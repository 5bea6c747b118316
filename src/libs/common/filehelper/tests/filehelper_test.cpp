/*
 * Tests FileHelper against real files in temporary folders and real zip archives. The fixture
 * gives each test a folder of its own, while one log file serves the whole suite and is read back
 * where a message is part of the expected result. Archives are built entry by entry, so that they
 * can hold names and links that packing a folder would not produce. The extraction tests compare
 * both what came out and what must be unchanged: files beside the target, earlier content, links
 * and side files.
 */
#include "filehelper/filehelper.h"
#include "spdlogger/spdlogger.h"

#include "fulldisk.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF visible to the tests. A file that cannot be opened gives "", the same as
// an empty one, so absence has to be checked separately.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read by the next one.
    std::ofstream(path, std::ios::binary) << text;
}

struct Entry {
    std::string name;
    std::string content;
    // When set, content is the link's target text and not file data.
    bool symlink = false;
};

// Writes an archive entry by entry, names taken as given (no cleaning).
void writeArchive(const std::string& path, const std::vector<Entry>& entries)
{
    QuaZip zip(QString::fromStdString(path));
    // A failed ASSERT leaves only this function; the calling test goes on with whatever archive
    // there is.
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const Entry& e : entries) {
        QuaZipNewInfo info(QString::fromStdString(e.name));
        // The upper 16 bits of the attribute carry the Unix mode: link, folder or regular file. A
        // trailing "/" marks a folder, and the name must not be empty because back() is read.
        info.externalAttr = (e.symlink ? 0120777u : (e.name.back() == '/' ? 040755u : 0100644u))
            << 16;
        QuaZipFile out(&zip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly, info));
        out.write(e.content.data(), static_cast<qint64>(e.content.size()));
        out.close();
    }
    zip.close();
}

// The log folder is static and lives from the first to the last test of the suite, whereas m_dir
// is made anew for each test. Files of one test are therefore not seen by another, but log lines
// of earlier tests can be, so a search in the log needs text specific to its test.
class FileHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_logDir = new testsupport::TempDir;
        SpdLogger::init(s_logDir->file("t.log"), 1, 1, LogLevel::Debug, {}, false);
    }
    static void TearDownTestSuite()
    {
        delete s_logDir;
        s_logDir = nullptr;
    }
    static std::string logText()
    {
        // Messages may still be buffered in the logger; without the flush the file could lack the
        // newest ones.
        SpdLogger::getSpdLog()->flush();
        return readAll(s_logDir->file("t.log"));
    }
    std::string path(const std::string& name) const { return m_dir.file(name); }

    static testsupport::TempDir* s_logDir;
    testsupport::TempDir m_dir;
};
testsupport::TempDir* FileHelperTest::s_logDir = nullptr;

TEST_F(FileHelperTest, PathPieces)
{
    // The parent is cut at "/" only, the name also at a backslash: a/b\c.txt gives the parent a/
    // and the name c.txt. With no "/" at all the whole text is kept and a "/" is added, so b.txt
    // becomes b.txt/.
    struct {
        std::string in, parent, name;
    } cases[] = {
        {"C:/a/b.txt", "C:/a/", "b.txt"},
        {"b.txt", "b.txt/", "b.txt"},
        {"/x", "/", "x"},
        {"D:\\dir\\f.log", "D:\\dir\\f.log/", "f.log"},
        {"a/b\\c.txt", "a/", "c.txt"},
        {"dir/", "dir/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileHelper::getFileParentPath(c.in), c.parent) << c.in;
        EXPECT_EQ(FileHelper::getFileNameFromPath(c.in), c.name) << c.in;
    }
    EXPECT_EQ(
        FileHelper::getNewPathRenameSuffix("D:/down/p.tupak", ".tupak", ".temp"), "D:/down/p.temp");
    // The replacement is not limited to the end of the path: a folder name containing the text
    // changes too.
    EXPECT_EQ(FileHelper::getNewPathRenameSuffix("D:/a.tupak/p.tupak", ".tupak", ".temp"),
        "D:/a.temp/p.temp");
    // Inserted text is not searched again: three times "a" becomes three times "aa", six
    // characters, and the replacing ends.
    EXPECT_EQ(FileHelper::getNewPathRenameSuffix("aaa", "a", "aa"), "aaaaaa");
    // An empty search text would match at every position; the path has to come back unchanged.
    EXPECT_EQ(FileHelper::getNewPathRenameSuffix("abc", "", "x"), "abc");
    EXPECT_EQ(
        FileHelper::spliteChildLogName("/sdcard/quil/tarsic_terminal/logs/a.txt"), "logs/a.txt");
    // The bound is the root's length of 29: a path of exactly 29 characters gives "", one of 30
    // gives its last character.
    EXPECT_EQ(FileHelper::spliteChildLogName("/sdcard/quil/tarsic_terminal/"), "");
    EXPECT_EQ(FileHelper::spliteChildLogName("/sdcard/quil/tarsic_terminal/x"), "x");
    EXPECT_EQ(FileHelper::spliteChildLogName(""), "");
}

TEST_F(FileHelperTest, ExistenceRemovalAndSizes)
{
    writeText(path("f.txt"), "12345");
    fs::create_directories(path("sub"));
    EXPECT_TRUE(FileHelper::fileExist(path("f.txt")));
    EXPECT_TRUE(FileHelper::fileExist(path("sub")));
    EXPECT_FALSE(FileHelper::fileExist(path("none")));
    EXPECT_TRUE(FileHelper::dirExist(path("sub")));
    EXPECT_FALSE(FileHelper::dirExist(path("f.txt")));
    EXPECT_EQ(FileHelper::getFileSize(path("f.txt")), 5);
    EXPECT_EQ(FileHelper::getFileSize(path("none")), 0);
    // A folder exists for fileExist() but has no file size, so it reads as 0, just like a missing
    // path.
    EXPECT_EQ(FileHelper::getFileSize(path("sub")), 0);

    // The result tells whether the path is free afterwards, not whether something was removed.
    EXPECT_TRUE(FileHelper::deleteFile(path("none")));
    EXPECT_TRUE(FileHelper::deleteFile(path("f.txt")));
    EXPECT_FALSE(fs::exists(path("f.txt")));

    writeText(path("a"), "a");
    writeText(path("b"), "b");
    FileHelper::fileRename(path("a"), path("b")); // target exists: nothing happens
    EXPECT_EQ(readAll(path("b")), "b");
    FileHelper::fileRename(path("a"), path("c"));
    EXPECT_EQ(readAll(path("c")), "a");

    EXPECT_TRUE(FileHelper::mkPath(path("m/n/o")));
    EXPECT_TRUE(fs::is_directory(path("m/n/o")));
    // Repeating the call on an existing folder still succeeds, so callers need not check first.
    EXPECT_TRUE(FileHelper::mkPath(path("m/n/o")));
    // A folder below a plain file cannot be made, and the result says so.
    EXPECT_FALSE(FileHelper::mkPath(path("c/below")));
}

TEST_F(FileHelperTest, DeleteAllFilesAndSuffixListing)
{
    const std::string dir = path("d") + "/";
    writeText(dir + "a.json", "1");
    // A listing that leaves out hidden files would miss this one, and the folder would not be
    // empty after deleteAllFiles().
    writeText(dir + ".hidden", "2");
    writeText(dir + "b.JSON", "3");
    writeText(dir + "c.tar.json", "4");
    EXPECT_TRUE(FileHelper::deleteAllFiles(path("e") + "/")); // missing: nothing to remove
    fs::create_directories(path("empty"));
    EXPECT_TRUE(FileHelper::deleteAllFiles(path("empty") + "/"));

    auto listed = FileHelper::getFilesBySuffix(dir, "json");
    // Sorted because the order in which a folder lists its entries is not fixed.
    std::sort(listed.begin(), listed.end());
    // The comparison is case-sensitive and looks behind the last dot only: c.tar.json has the
    // suffix json, b.JSON has not.
    EXPECT_EQ(listed, (std::vector<std::string> {dir + "a.json", dir + "c.tar.json"}));

    EXPECT_TRUE(FileHelper::deleteAllFiles(dir));
    EXPECT_TRUE(fs::is_empty(dir));

    writeText(dir + "x", "1");
    fs::create_directories(dir + "sub");
    EXPECT_FALSE(FileHelper::deleteAllFiles(dir));
    // The subfolder makes the result false but does not keep the plain file beside it from being
    // removed.
    EXPECT_FALSE(fs::exists(dir + "x"));
}

TEST_F(FileHelperTest, Md5AndReadWrite)
{
    writeText(path("abc"), "abc");
    EXPECT_EQ(FileHelper::getFileMD5Code(path("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(FileHelper::getFileMD5(QString::fromStdString(path("abc"))),
        "900150983cd24fb0d6963f7d28e17f72");
    // For a missing file the two functions differ: this one gives "", the other the MD5 of zero
    // bytes, which looks like any valid digest.
    EXPECT_EQ(FileHelper::getFileMD5Code(path("none")), "");
    EXPECT_EQ(FileHelper::getFileMD5(QString::fromStdString(path("none"))),
        "d41d8cd98f00b204e9800998ecf8427e");

    writeText(path("crlf"), "a\r\nb\rc\r\n");
    // Only a CR directly before an LF is dropped; the lone CR between b and c stays.
    EXPECT_EQ(FileHelper::readFile(path("crlf")), "a\nb\rc\n");
    EXPECT_EQ(FileHelper::readFile(path("missing.txt")), "");
    // A folder passes the existence check and fails only at opening, which leads to the second of
    // the two log messages checked below.
    fs::create_directories(path("folder"));
    EXPECT_EQ(FileHelper::readFile(path("folder")), "");
    const std::string log = logText();
    EXPECT_NE(
        log.find("FileHelper::readFile, file path isn't exist, path = " + path("missing.txt")),
        std::string::npos);
    EXPECT_NE(log.find("FileHelper::readFile, can't open file, path = " + path("folder")),
        std::string::npos);

    EXPECT_TRUE(FileHelper::writeFile(QString::fromStdString(path("w.txt")), "hello"));
    // The second text is shorter on purpose: without truncation the file would read "hillo".
    EXPECT_TRUE(FileHelper::writeFile(QString::fromStdString(path("w.txt")), "hi"));
    EXPECT_EQ(readAll(path("w.txt")), "hi");
    // Missing parent folders are not created on the way; mkPath() has to come first.
    EXPECT_FALSE(FileHelper::writeFile(QString::fromStdString(path("no/dir/w.txt")), "x"));
}

TEST_F(FileHelperTest, CompressedFolderReadsBack)
{
    writeText(path("src/top.txt"), "top");
    // The length is given because a string built from the bare literal would end at its first zero
    // byte and be empty.
    writeText(path("src/deep/er/inner.bin"), std::string("\0\x01\x02", 3));
    ASSERT_TRUE(FileHelper::compressFile(path("src"), path("out.zip")));

    EXPECT_EQ(FileHelper::readZipFile(path("out.zip"), "top.txt"), "top");
    EXPECT_EQ(FileHelper::readZipFile(path("out.zip"), "deep/er/inner.bin"),
        std::string("\0\x01\x02", 3));
    EXPECT_EQ(FileHelper::readZipFile(path("out.zip"), "absent.txt"), "error");
    EXPECT_EQ(FileHelper::readZipFile(path("none.zip"), "top.txt"), "error");

    // Preset so that the check below shows that a successful extraction leaves errorText alone.
    std::string first, error = "untouched";
    ASSERT_TRUE(FileHelper::unzipFile(path("out.zip"), path("dest"), first, error));
    EXPECT_EQ(error, "untouched");
    // rfind() with position 0 is a "starts with" test. Which of the two files comes first depends
    // on the packing order, so only the folder part is compared.
    EXPECT_EQ(first.rfind(path("dest") + "/", 0), 0u) << first;
    EXPECT_EQ(readAll(path("dest/top.txt")), "top");
    EXPECT_EQ(readAll(path("dest/deep/er/inner.bin")), std::string("\0\x01\x02", 3));
    EXPECT_TRUE(fs::exists(path("out.zip")));
}

TEST_F(FileHelperTest, ArchiveUnderAnotherSuffixIsReadInPlace)
{
    fs::create_directories(path("tupak"));
    writeArchive(path("tupak/p.tupak"), {{"info.json", R"({"v":1})"}});
    EXPECT_EQ(FileHelper::readZipFile(path("tupak/p.tupak"), "info.json"), R"({"v":1})");
    EXPECT_EQ(FileHelper::readZipFile(path("tupak/p.tupak"), "other"), "error");
    // The archive is opened under its own name: it is neither renamed nor copied to a .zip file or
    // a zip folder.
    EXPECT_TRUE(fs::exists(path("tupak/p.tupak")));
    EXPECT_FALSE(fs::exists(path("tupak/p.zip")));
    EXPECT_FALSE(fs::exists(path("zip")));

    std::string first, error;
    EXPECT_TRUE(FileHelper::unzipFile(path("tupak/p.tupak"), path("x"), first, error));
    EXPECT_EQ(first, path("x/info.json"));
    EXPECT_EQ(fs::directory_iterator(path("tupak"))->path().filename(), "p.tupak");
}

TEST_F(FileHelperTest, EmptyOrMissingArchive)
{
    writeArchive(path("empty.zip"), {});
    std::string first = "keep", error;
    // An archive without entries counts as a failure, though the target folder is made all the
    // same and firstPath keeps its value.
    EXPECT_FALSE(FileHelper::unzipFile(path("empty.zip"), path("to"), first, error));
    EXPECT_EQ(error, "slist is empty");
    EXPECT_EQ(first, "keep");
    EXPECT_TRUE(fs::is_directory(path("to")));

    error.clear();
    EXPECT_FALSE(FileHelper::unzipFile(path("missing.zip"), path("to2"), first, error));
    // A missing archive fails with no text at all, while an existing file that is no archive gives
    // "slist is empty". Callers must go by the result and not by errorText.
    EXPECT_EQ(error, "");

    writeText(path("junk.zip"), "not an archive");
    EXPECT_FALSE(FileHelper::unzipFile(path("junk.zip"), path("to3"), first, error));
    EXPECT_EQ(error, "slist is empty");
    EXPECT_EQ(FileHelper::readZipFile(path("junk.zip"), "a"), "error");
}

TEST_F(FileHelperTest, ExtractionNeverWritesOutsideTheTarget)
{
    const std::string outside = path("outside");
    fs::create_directories(outside);
    const std::string absName = outside.substr(1) + "/abs.txt"; // written with a leading "/"
    // Seen from t, "../x" and "good/../../y" both end beside t, and the next three entries aim at
    // the outside folder by an absolute name, a relative link and an absolute link. The last two
    // stay inside: good/../fine.txt is simply t/fine.txt, so ".." by itself is no reason to refuse
    // an entry.
    writeArchive(path("evil.zip"),
        {
            {"good/ok.txt", "ok"},
            {"../x", "escaped"},
            {"good/../../y", "escaped"},
            {"/" + absName, "escaped"},
            {"out", "../outside", true},
            {"abslink", outside, true},
            {"inner", "good/ok.txt", true},
            {"good/../fine.txt", "fine"},
        });
    std::string first = "keep", error;
    // The entries that stay inside come out; the archive as a whole did not.
    EXPECT_FALSE(FileHelper::unzipFile(path("evil.zip"), path("t"), first, error));
    // Later refusals do not replace this text; they are found in the log only.
    EXPECT_EQ(error, "refused entry ../x: outside the target folder");
    // firstPath is not set when the result is false, even though some files did come out.
    EXPECT_EQ(first, "keep");
    EXPECT_EQ(readAll(path("t/good/ok.txt")), "ok");
    EXPECT_EQ(readAll(path("t/fine.txt")), "fine");
    EXPECT_FALSE(fs::exists(path("x")));
    EXPECT_FALSE(fs::exists(path("y")));
    EXPECT_TRUE(fs::is_empty(outside));
    // symlink_status() looks at the link itself; a plain exists() follows it and would miss a link
    // whose target is absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("t/out"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("t/abslink"))));
    // A link that stays inside is kept as a link.
    ASSERT_TRUE(fs::is_symlink(path("t/inner")));
    EXPECT_EQ(readAll(path("t/inner")), "ok");

    const std::string log = logText();
    for (const std::string& name :
        std::vector<std::string> {"../x", "good/../../y", "/" + absName, "out", "abslink"})
        EXPECT_NE(log.find("FileHelper::unzipFile refused entry " + name + ": "), std::string::npos)
            << name << "\n"
            << log;
}

TEST_F(FileHelperTest, LinkAlreadyInTheTargetCannotCarryWritesOut)
{
    const std::string outside = path("outside");
    fs::create_directories(outside);
    fs::create_directories(path("t"));
    fs::create_directory_symlink(outside, path("t/link"));
    // The existing link is tried in two ways, by a file below it and by a file of the same name.
    // The entry "ok" comes last to show that refusals do not stop the extraction.
    writeArchive(path("a.zip"), {{"link/evil.txt", "x"}, {"link", "overwrite"}, {"ok", "ok"}});
    std::string first, error;
    EXPECT_FALSE(FileHelper::unzipFile(path("a.zip"), path("t"), first, error));
    EXPECT_EQ(error, "refused entry link/evil.txt: leads through a link out of the target folder");
    EXPECT_EQ(readAll(path("t/ok")), "ok");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_symlink(path("t/link")));
}

} // namespace

namespace {

// Every link below root that leads somewhere (followed through links) leads inside root.
std::vector<std::string> linksLeadingOut(const std::string& root)
{
    std::vector<std::string> out;
    // The temporary folder may itself be reached through a link, so the root has to be resolved in
    // the same way as the link targets it is compared with.
    const fs::path realRoot = fs::canonical(root);
    // The iterator does not enter linked folders by default, so links that point at each other
    // cannot make it run in circles.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // exists() follows the link; a dangling one is skipped, since canonical() would throw for
        // it.
        if (!entry.is_symlink() || !fs::exists(entry.path()))
            continue;
        // For the root /r/t a target /r/outside becomes ../outside and is reported, /r/t/d becomes
        // d, and the root itself becomes "." and counts as inside.
        const fs::path relative = fs::canonical(entry.path()).lexically_relative(realRoot);
        if (relative.empty() || *relative.begin() == "..")
            out.push_back(entry.path().string());
    }
    return out;
}

} // namespace

// Links whose targets are checked against where their folder really is: a chain of two links,
// and a link that a later link turns outwards; folders and files behind such links are refused
// as the links are. Nothing is made outside the target, and an archive with a refused entry
// is not reported as extracted.
TEST_F(FileHelperTest, ChainedLinksLeaveNothingThatLeadsOut)
{
    // One archive with the links that must remain, in sorted order, and the first error expected.
    // ROOT in the error stands for the target folder, whose path is known only at run time.
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::vector<std::string> keptLinks; // below the target folder
        bool extracted;
        std::string error;
    };
    // In the first case s leads to t/d, so the link s/t really lies in t/d and its "../../outside"
    // ends beside the target; judged by its name alone it would be a/b/outside, inside. In the
    // third, x is harmless while y is absent, as y/../.. then reads as a. Once y leads to t/c, x
    // leads to the parent of t, so x has to be checked again after later links are made.
    const std::vector<Case> cases {
        {"second link through the first",
            {{"d/", ""}, {"a/b/c/s", "../../../d", true}, {"a/b/c/s/t", "../../outside", true}},
            {"a/b/c/s"}, false,
            "refused entry a/b/c/s/t: is a link leading out of the target folder"},
        {"second link through the first, deeper",
            {{"d/e/", ""}, {"a/b/c/s", "../../../d/e", true},
                {"a/b/c/s/t", "../../../outside", true}, {"a/b/c/s/u", "../../../outside/x", true}},
            {"a/b/c/s"}, false,
            "refused entry a/b/c/s/t: is a link leading out of the target folder"},
        {"an earlier link turned outwards by a later one",
            {{"c/", ""}, {"a/b/x", "y/../..", true}, {"a/b/y", "../../c", true}}, {"a/b/y"}, false,
            "removed link ROOT/a/b/x: it leads out of the target folder"},
        // a/b/x leads, through a/b/y, to the target's parent folder.
        {"folders behind a chain of two links",
            {{"c/", ""}, {"a/b/x", "y/../..", true}, {"a/b/y", "../../c", true},
                {"a/b/x/made/", ""}, {"a/b/x/deep/er/", ""}, {"a/b/x/f.txt", "f"}},
            {"a/b/y"}, false,
            "refused entry a/b/x/made/: is a folder behind a link out of the target folder"},
        {"a folder behind a link that leads out directly",
            {{"a/o", "../..", true}, {"a/o/made/", ""}}, {}, false,
            "refused entry a/o: is a link leading out of the target folder"},
        {"a folder where a file stands", {{"f", "x"}, {"f/sub/", ""}}, {}, false,
            "refused entry f/sub/: is a folder that cannot be made"},
        {"a chain that stays inside",
            {{"m/", ""}, {"k/l", "../m", true}, {"k/l/n", "../k", true}, {"k/l/sub/", ""}},
            {"k/l", "m/n"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, because links kept by one case would change how the next one's
        // entries resolve.
        testsupport::TempDir dir;
        const std::string outside = dir.file("outside");
        // The folder x has to exist: linksLeadingOut() skips dangling links, so a link to
        // outside/x left behind would otherwise go unnoticed.
        fs::create_directories(outside + "/x");
        const std::string root = dir.file("t");
        writeArchive(dir.file("links.zip"), c.entries);
        std::string first, error;
        EXPECT_EQ(FileHelper::unzipFile(dir.file("links.zip"), root, first, error), c.extracted);
        std::string expectedError = c.error;
        const auto at = expectedError.find("ROOT");
        if (at != std::string::npos)
            expectedError.replace(at, 4, root);
        EXPECT_EQ(error, expectedError);
        EXPECT_EQ(linksLeadingOut(root), std::vector<std::string> {});
        std::vector<std::string> kept;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_symlink())
                kept.push_back(entry.path().lexically_relative(root).string());
        }
        std::sort(kept.begin(), kept.end());
        // Links are listed where they really lie: k/l/n goes through k/l into m and therefore
        // shows up as m/n.
        EXPECT_EQ(kept, c.keptLinks);
        // Beside the target: only what the test made.
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            beside.push_back(entry.path().filename().string());
        std::sort(beside.begin(), beside.end());
        // In the case of folders behind two links, a/b/x leads to this very folder, so "made",
        // "deep" or "f.txt" would appear here if the entries were followed.
        EXPECT_EQ(beside, (std::vector<std::string> {"links.zip", "outside", "t"}));
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::is_empty(outside + "/x"));
        if (c.extracted) {
            // The entry k/l/sub/ goes through the link k/l, so its folder has to be in m.
            EXPECT_TRUE(fs::is_directory(root + "/m/sub"));
        }
    }
}

// On a disk that fills up, the entries that did not fit make the extraction fail; a name holds
// a whole entry or what it held before, and no side file is left behind.
TEST_F(FileHelperTest, ExtractionOnAFullDiskFails)
{
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool fillFirst;
        // Empty where the entry that meets the full disk is not fixed in advance.
        std::string failingEntry;
    };
    const std::string big(256 * 1024, 'b');
    const std::string part(20 * 1024, 'p');
    // The room is 64 KiB: big.bin with 256 KiB can never fit, and five parts of 20 KiB need 100
    // KiB, so some fit and a later one fails.
    const std::vector<Case> cases {
        {"an entry larger than the disk", {{"small.txt", "ok"}, {"big.bin", big}}, false,
            "big.bin"},
        {"a disk already full", {{"d/", ""}, {"d/a.txt", "a"}}, true, "d/a.txt"},
        {"later entries past the room",
            {{"p1", part}, {"p2", part}, {"p3", part}, {"p4", part}, {"p5", part}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeArchive(path("full.zip"), c.entries);
        const auto run = testsupport::runOnFullDisk(64 * 1024, [&](testsupport::FullDisk& disk) {
            const std::string root = disk.file("t");
            fs::create_directories(root);
            // What an earlier extraction left stays as it was.
            writeText(root + "/big.bin", "old");
            if (c.fillFirst) {
                // A failed ASSERT leaves only this lambda, not the whole test.
                ASSERT_TRUE(disk.fill());
            }
            std::string first = "keep", error;
            EXPECT_FALSE(FileHelper::unzipFile(path("full.zip"), root, first, error));
            EXPECT_EQ(first, "keep");
            // With no fixed name the prefix "p" accepts whichever of p1 to p5 failed first.
            const std::string failing = c.failingEntry.empty() ? "p" : c.failingEntry;
            EXPECT_EQ(error.rfind("refused entry " + failing, 0), 0u) << error;
            // The part in brackets is the error text of SideFile: creating the side file still
            // worked, and the write then met the full disk.
            EXPECT_NE(error.find(": cannot be written (writing: No space left on device)"),
                std::string::npos)
                << error;
            std::size_t whole = 0;
            // Each file is either absent, whole, or, for big.bin, still the old one. A part cut
            // off at 10 of its 20 KiB would match none of these and fail the comparison.
            for (const Entry& e : c.entries) {
                if (e.name.back() == '/' || !fs::exists(root + "/" + e.name))
                    continue;
                const std::string text = readAll(root + "/" + e.name);
                if (text == e.content)
                    ++whole;
                else
                    EXPECT_EQ(text, e.name == "big.bin" ? "old" : e.content) << e.name;
            }
            EXPECT_LT(whole, c.entries.size());
            // Holds in all three cases, also in the first, where the failing entry has this very
            // name.
            EXPECT_EQ(readAll(root + "/big.bin"), "old");
            // A failed write must also give its room back, so no .part file may be left under the
            // target.
            EXPECT_EQ(testsupport::sideFilesBelow(root), std::vector<std::string> {});
        });
        // Where the small disk cannot be provided, the whole test is skipped, including the cases
        // still to come.
        if (run.skipped)
            GTEST_SKIP() << run.reason;
        EXPECT_TRUE(run.result);
    }
}
