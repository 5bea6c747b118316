// The side file of a run: a name of its own next to the target, made exclusively and private,
// that reaches the target only by one rename, and leaves nothing when it does not.
#include "sidefile/sidefile.h"

#include "childprocess.h"
#include "fulldisk.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool write(SideFile& side, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), side.stream()) == text.size();
}

// The side files of target's folder that are not in before.
std::set<std::string> newSideFiles(const std::string& target, const std::set<std::string>& before)
{
    std::set<std::string> found;
    for (const std::string& name : namesIn(fs::path(target).parent_path().string()))
        if (SideFile::isSideName(name) && !before.count(name))
            found.insert(name);
    return found;
}

// A run in another process that writes a side file of target without end (or, when it stays
// live, writes once and waits), once it has told through a pipe that its first bytes are in.
void writeInChild(testsupport::ChildProcess& child, const std::string& target, bool once)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_TRUE(child.startForked([&] {
        ::close(fds[0]);
        SideFile side(target);
        const std::string block(4096, 'd');
        if (!side.create() || !side.write(block.data(), block.size())
            || std::fflush(side.stream()) != 0 || ::write(fds[1], "w", 1) != 1)
            ::_exit(3);
        for (long long written = 0;; written += block.size()) {
            if (once) {
                ::pause();
                continue;
            }
            if (written > 1024 * 1024) { // a bounded file, written again and again
                std::rewind(side.stream());
                written = 0;
            }
            if (!side.write(block.data(), block.size()))
                ::_exit(4);
        }
    }));
    ::close(fds[1]);
    char c = 0;
    EXPECT_EQ(::read(fds[0], &c, 1), 1) << "the child wrote nothing";
    ::close(fds[0]);
}

} // namespace

TEST(SideFile, EachRunHasItsOwnPrivateFileBesideTheTarget)
{
    testsupport::TempDir dir;
    const std::string target = dir.file("program.json");
    const mode_t before = ::umask(0);
    SideFile first(target);
    SideFile second(target);
    ASSERT_TRUE(first.create());
    ASSERT_TRUE(second.create());
    ::umask(before);
    EXPECT_NE(first.path(), second.path());
    for (const SideFile* side : {&first, &second}) {
        EXPECT_EQ(fs::path(side->path()).parent_path(), fs::path(target).parent_path());
        EXPECT_TRUE(SideFile::isSideName(fs::path(side->path()).filename().string()));
        struct stat st { };
        ASSERT_EQ(::stat(side->path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "whatever the umask";
    }
    // A caller may ask for a wider mode (an extracted archive's files); the umask applies.
    const mode_t usual = ::umask(022);
    SideFile shared(target);
    ASSERT_TRUE(shared.create(0666));
    ::umask(usual);
    struct stat st { };
    ASSERT_EQ(::stat(shared.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    shared.discard();

    ASSERT_TRUE(write(first, "first"));
    ASSERT_TRUE(write(second, "second"));
    EXPECT_FALSE(fs::exists(target)) << "nothing stands under the name before a commit";
    ASSERT_TRUE(second.commit());
    EXPECT_EQ(testsupport::readWholeFile(target), "second");
    ASSERT_TRUE(first.commit());
    EXPECT_EQ(testsupport::readWholeFile(target), "first");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string> {"program.json"});
}

TEST(SideFile, ACommitReplacesTheTargetInOneStepAndAnAbandonedOneLeavesNothing)
{
    testsupport::TempDir dir;
    const std::string target = dir.file("archive.zip");
    std::ofstream(target) << "older";
    {
        SideFile abandoned(target);
        ASSERT_TRUE(abandoned.create());
        ASSERT_TRUE(write(abandoned, "never whole"));
    }
    {
        SideFile discarded(target);
        ASSERT_TRUE(discarded.create());
        discarded.discard();
        EXPECT_TRUE(discarded.path().empty());
        EXPECT_FALSE(discarded.commit());
    }
    EXPECT_EQ(testsupport::readWholeFile(target), "older");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string> {"archive.zip"});

    // A reader holding the older file keeps reading it whole: the target was renamed over.
    std::ifstream reader(target);
    SideFile side(target);
    ASSERT_TRUE(side.create());
    ASSERT_TRUE(write(side, "newer"));
    ASSERT_TRUE(side.commit());
    std::string old;
    reader >> old;
    EXPECT_EQ(old, "older");
    EXPECT_EQ(testsupport::readWholeFile(target), "newer");
}

TEST(SideFile, ATargetThatCannotTakeTheNameIsLeftAsItWas)
{
    testsupport::TempDir dir;
    const std::string folderTarget = dir.file("busy");
    fs::create_directories(folderTarget + "/inside");
    SideFile side(folderTarget);
    ASSERT_TRUE(side.create());
    ASSERT_TRUE(write(side, "bytes"));
    EXPECT_FALSE(side.commit());
    EXPECT_EQ(side.error(), "renaming onto its name: Is a directory");
    EXPECT_TRUE(fs::is_directory(folderTarget + "/inside"));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string> {"busy"});

    SideFile nowhere(dir.file("missing/folder/file"));
    EXPECT_FALSE(nowhere.create());
    EXPECT_EQ(nowhere.error(), "creating the side file: No such file or directory");
    EXPECT_EQ(nowhere.stream(), nullptr);
    EXPECT_FALSE(nowhere.write("x", 1));
    EXPECT_FALSE(nowhere.commit());
    EXPECT_EQ(nowhere.error(), "creating the side file: No such file or directory")
        << "the first failure is the one told";

    // A name far longer than a side name may be still gets a side file.
    const std::string longName = dir.file(std::string(250, 'n'));
    SideFile longSide(longName);
    ASSERT_TRUE(longSide.create());
    ASSERT_TRUE(longSide.commit());
    EXPECT_TRUE(fs::exists(longName));
}

// Through the stream or through write, the bytes that do not fit fail the commit, say why,
// and leave the target as it was.
TEST(SideFile, AFullDiskFailsTheCommitAndKeepsTheTarget)
{
    const struct {
        const char* name;
        bool throughWrite;
        std::size_t bytes;
    } rows[] = {
        {"stream, larger than the disk", false, 256 * 1024},
        {"write, larger than the disk", true, 256 * 1024},
        {"write, one byte kept in the stream's buffer", true, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = testsupport::runOnFullDisk(64 * 1024, [&](testsupport::FullDisk& disk) {
            const std::string target = disk.file("kept.bin");
            std::ofstream(target) << "kept";
            ASSERT_TRUE(disk.fill());
            SideFile side(target);
            ASSERT_TRUE(side.create()) << "an empty file takes no block";
            const std::string bytes(row.bytes, 'x');
            if (row.throughWrite)
                side.write(bytes.data(), bytes.size());
            else
                std::fwrite(bytes.data(), 1, bytes.size(), side.stream());
            EXPECT_FALSE(side.commit());
            EXPECT_EQ(side.error(), "writing: No space left on device");
            EXPECT_EQ(testsupport::readWholeFile(target), "kept");
            EXPECT_EQ(namesIn(disk.path()), (std::set<std::string> {"filler", "kept.bin"}));
        });
        if (run.skipped)
            GTEST_SKIP() << run.reason;
        EXPECT_TRUE(run.result);
    }
}

TEST(SideFile, OnlyItsOwnNamesAreSideNames)
{
    const struct {
        const char* name;
        bool side;
    } rows[] = {
        {".a.bin.Ab3xZ9.part", true},
        {".x.000000.part", true},
        {"a.bin.part", false},
        {".a.bin.part", false},
        {"a.bin.Ab3xZ9.part", false},
        {".a.binAb3xZ9.part", false},
        {".Ab3xZ9.part", false},
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SideFile::isSideName(row.name), row.side) << row.name;
}

// Runs killed while they write leave their side files; the next run that makes a side file for
// the same target removes those, and only those: not a live run's (in this or another process),
// not another target's, not a link, a folder or another user's file under such a name.
TEST(SideFile, ANewSideFileRemovesTheSideFilesOfDeadRunsOfItsTarget)
{
    testsupport::TempDir dir;
    const std::string target = dir.file("t.bin");
    testsupport::ChildProcess liveChild;
    writeInChild(liveChild, target, true);
    const std::set<std::string> liveThere = newSideFiles(target, {});
    ASSERT_EQ(liveThere.size(), 1u);
    SideFile liveHere(target);
    ASSERT_TRUE(liveHere.create());
    ASSERT_TRUE(liveHere.write("here", 4));
    const std::set<std::string> live = newSideFiles(target, {});

    // Three runs at once, killed while they write, and one of another target.
    testsupport::ChildProcess killed[3];
    for (auto& child : killed)
        writeInChild(child, target, false);
    for (auto& child : killed)
        child.kill();
    testsupport::ChildProcess other;
    writeInChild(other, dir.file("other.bin"), false);
    other.kill();
    const std::set<std::string> dead = newSideFiles(target, live);
    ASSERT_EQ(dead.size(), 4u);
    std::string otherSide;
    for (const std::string& name : dead) {
        EXPECT_GT(fs::file_size(dir.file(name)), 0u) << name;
        if (name.rfind(".other.bin.", 0) == 0)
            otherSide = name;
    }
    ASSERT_FALSE(otherSide.empty());

    // Names like the target's side files that hold no dead run's file.
    std::ofstream(dir.file("outside")) << "outside";
    const std::string link = ".t.bin.LINK00.part";
    fs::create_symlink(dir.file("outside"), dir.file(link));
    const std::string folder = ".t.bin.DIR000.part";
    fs::create_directory(dir.file(folder));
    const std::string foreign = ".t.bin.OTHER0.part";
    std::ofstream(dir.file(foreign)) << "another user's";
    const bool chowned = ::geteuid() == 0 && ::chown(dir.file(foreign).c_str(), 65534, 65534) == 0;
    if (!chowned)
        fs::remove(dir.file(foreign));
    const std::string longer = ".t.bin.AB12CD.part.kept";
    std::ofstream(dir.file(longer)) << "no side name";

    SideFile next(target);
    ASSERT_TRUE(next.create());
    ASSERT_TRUE(next.write("whole", 5));
    ASSERT_TRUE(next.commit());
    EXPECT_EQ(testsupport::readWholeFile(target), "whole");

    std::set<std::string> expected = {"t.bin", "outside", link, folder, longer, otherSide};
    expected.insert(live.begin(), live.end());
    if (chowned)
        expected.insert(foreign);
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_EQ(fs::file_size(dir.file(*liveThere.begin())), 4096u) << "a live run's file changed";
    EXPECT_EQ(testsupport::readWholeFile(dir.file("outside")), "outside");
    ASSERT_TRUE(liveHere.commit());
    EXPECT_EQ(testsupport::readWholeFile(target), "here");
}

// A run that has a download of its own renamed over its side file (an update package fetched
// into it, then checked) holds the file that stands there now, so that another run to the same
// target does not take it for a dead run's.
TEST(SideFile, ASideFileReplacedByARenameStaysItsRuns)
{
    testsupport::TempDir dir;
    const std::string target = dir.file("pkg.bin");
    SideFile outer(target);
    ASSERT_TRUE(outer.create());
    ASSERT_TRUE(outer.close());
    {
        SideFile inner(outer.path());
        ASSERT_TRUE(inner.create());
        ASSERT_TRUE(inner.write("package", 7));
        ASSERT_TRUE(inner.commit());
    }
    ASSERT_TRUE(outer.holdReplaced());
    SideFile other(target);
    ASSERT_TRUE(other.create());
    EXPECT_EQ(testsupport::readWholeFile(outer.path()), "package");
    other.discard();
    ASSERT_TRUE(outer.commit());
    EXPECT_EQ(testsupport::readWholeFile(target), "package");

    // Written in place through its name, it is held already.
    SideFile inPlace(target);
    ASSERT_TRUE(inPlace.create());
    ASSERT_TRUE(inPlace.close());
    std::ofstream(inPlace.path()) << "in place";
    EXPECT_TRUE(inPlace.holdReplaced());
    ASSERT_TRUE(inPlace.commit());
    EXPECT_EQ(testsupport::readWholeFile(target), "in place");

    SideFile gone(target);
    ASSERT_TRUE(gone.create());
    ASSERT_TRUE(gone.close());
    fs::remove(gone.path());
    EXPECT_FALSE(gone.holdReplaced());
    EXPECT_EQ(gone.error(), "holding the side file: No such file or directory");
}
