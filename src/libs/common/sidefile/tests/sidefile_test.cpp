// The side file of a run: a name of its own next to the target, made exclusively and private,
// that reaches the target only by one rename, and leaves nothing when it does not.
#include "sidefile/sidefile.h"

#include "fulldisk.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
