// Packing a log folder: the archive as QuaZip reads it back, a packing the caller no longer
// wants, and a disk that fills up while the archive is written (a child process with a file
// size limit): never a partial archive under the final name, an older archive kept until a
// whole new one replaces it.
#include "logupload/logarchive.h"

#include "sidefile/sidefile.h"

#include "childrun.h"
#include "tempdir.h"
#include "testfiles.h"
#include "ziparchive.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::archiveEntries;

bool exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

class LogArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_dir.path() + "/logs";
        ::mkdir(m_folder.c_str(), 0755);
        ::mkdir((m_folder + "/logs").c_str(), 0755);
        ::mkdir((m_folder + "/logs/updatelog").c_str(), 0755);
        m_archive = m_folder + ".zip";
    }

    // Incompressible files, so that the archive is about as large as the files.
    std::map<std::string, std::string> fill(std::size_t size)
    {
        std::map<std::string, std::string> files;
        const char* names[] = {"a.log", "logs/b.log", "logs/updatelog/c.log"};
        unsigned seed = 7;
        for (const char* name : names) {
            testsupport::writeRandomFile(m_folder + "/" + name, size, seed++);
            files[name] = testsupport::readWholeFile(m_folder + "/" + name);
        }
        return files;
    }

    // The side files beside the archive.
    std::vector<std::string> sideFiles() const
    {
        std::vector<std::string> found;
        for (const std::string& name : testsupport::filesIn(m_dir.path()))
            if (SideFile::isSideName(name))
                found.push_back(m_dir.path() + "/" + name);
        return found;
    }

    testsupport::TempDir m_dir;
    std::string m_folder;
    std::string m_archive;
};

TEST_F(LogArchiveTest, PacksTheFolderWithItsSubfoldersAndReplacesAnOlderArchive)
{
    testsupport::writeRandomFile(m_archive, 100, 1); // an older archive of that name
    const auto files = fill(5000);
    std::int64_t size = 0;
    std::string error;
    EXPECT_EQ(LogArchive::pack(m_folder, m_archive, {}, size, error), ERR_SUCCESS);
    EXPECT_EQ(testsupport::archiveEntries(m_archive), files);
    EXPECT_EQ(size, static_cast<std::int64_t>(testsupport::readWholeFile(m_archive).size()));
    EXPECT_EQ(sideFiles(), std::vector<std::string> {});
}

TEST_F(LogArchiveTest, APackingNoLongerWantedLeavesNothingAndKeepsTheOlderArchive)
{
    testsupport::writeRandomFile(m_archive, 100, 1);
    const std::string older = testsupport::readWholeFile(m_archive);
    fill(5000);
    std::int64_t size = 0;
    std::string error;
    EXPECT_EQ(LogArchive::pack(
                  m_folder, m_archive, [] { return false; }, size, error),
        ERR_TERMINAL_LOG_DOWNLOAD_CANCELLED);
    EXPECT_EQ(testsupport::readWholeFile(m_archive), older);
    EXPECT_EQ(sideFiles(), std::vector<std::string> {});
}

TEST_F(LogArchiveTest, AFullDiskGivesAClearCodeAndNoPartialArchive)
{
    testsupport::writeRandomFile(m_archive, 100, 1);
    const std::string older = testsupport::readWholeFile(m_archive);
    fill(400 * 1024);
    const testsupport::ChildResult child = testsupport::runChild([&] {
        // Writes beyond 512 KiB fail with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {512 * 1024, 512 * 1024};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::int64_t size = 0;
        std::string error;
        EXPECT_EQ(LogArchive::pack(m_folder, m_archive, {}, size, error), ERR_COMPRESS_LOG_FAILED);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(size, 0);
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(testsupport::readWholeFile(m_archive), older);
    EXPECT_EQ(sideFiles(), std::vector<std::string> {});
}

TEST_F(LogArchiveTest, AFolderWhereTheArchiveBelongsIsAClearFailure)
{
    fill(100);
    ASSERT_EQ(::mkdir(m_archive.c_str(), 0755), 0);
    std::int64_t size = 0;
    std::string error;
    EXPECT_EQ(LogArchive::pack(m_folder, m_archive, {}, size, error), ERR_COMPRESS_LOG_FAILED);
    EXPECT_NE(error.find(m_archive), std::string::npos);
    EXPECT_EQ(sideFiles(), std::vector<std::string> {});
    ASSERT_EQ(::rmdir(m_archive.c_str()), 0);
}

// The new archive is whole but cannot take the name (its side file went from under it, or a
// folder took the name meanwhile): the older archive stays as it was.
TEST_F(LogArchiveTest, AReplaceThatCannotBeMadeKeepsTheOlderArchive)
{
    testsupport::writeRandomFile(m_archive, 100, 1);
    const std::string older = testsupport::readWholeFile(m_archive);
    const auto files = fill(5000);
    for (const bool folderTakesTheName : {false, true}) {
        SCOPED_TRACE(folderTakesTheName ? "a folder takes the name" : "the side file goes");
        LogArchive writer(m_archive);
        std::string error;
        ASSERT_TRUE(writer.open(error)) << error;
        for (const auto& [name, content] : files)
            ASSERT_TRUE(writer.add(m_folder + "/" + name, name, error)) << error;
        const std::string archive = m_archive;
        if (folderTakesTheName) {
            ASSERT_EQ(::rename(archive.c_str(), (archive + ".held").c_str()), 0);
            ASSERT_EQ(::mkdir(archive.c_str(), 0755), 0);
            ASSERT_EQ(::mkdir((archive + "/inside").c_str(), 0755), 0);
        } else {
            const std::vector<std::string> sides = sideFiles();
            ASSERT_EQ(sides.size(), 1u);
            ASSERT_EQ(::unlink(sides[0].c_str()), 0);
        }
        std::int64_t size = 0;
        EXPECT_EQ(writer.finish({}, size, error), ERR_COMPRESS_LOG_FAILED);
        EXPECT_FALSE(error.empty());
        if (folderTakesTheName) {
            EXPECT_TRUE(exists(archive + "/inside"));
            ASSERT_EQ(::rmdir((archive + "/inside").c_str()), 0);
            ASSERT_EQ(::rmdir(archive.c_str()), 0);
            ASSERT_EQ(::rename((archive + ".held").c_str(), archive.c_str()), 0);
        }
        EXPECT_EQ(testsupport::readWholeFile(m_archive), older);
        EXPECT_EQ(sideFiles(), std::vector<std::string> {});
    }
}

// A side file in the folder (of a download that runs, or of one that was killed) is no log.
TEST_F(LogArchiveTest, APackingLeavesOutSideFiles)
{
    const auto files = fill(1000);
    testsupport::writeRandomFile(m_folder + "/logs/.b.log.Zq81ab.part", 500, 3);
    std::int64_t size = 0;
    std::string error;
    EXPECT_EQ(LogArchive::pack(m_folder, m_archive, {}, size, error), ERR_SUCCESS);
    EXPECT_EQ(testsupport::archiveEntries(m_archive), files);
}

} // namespace
