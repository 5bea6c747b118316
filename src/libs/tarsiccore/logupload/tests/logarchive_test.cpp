// Packing a log folder: the archive as QuaZip reads it back, a packing the caller no longer
// wants, and a disk that fills up while the archive is written (a child process with a file
// size limit): never a partial archive under the final name, an older archive kept until a
// whole new one replaces it.
#include "logupload/logarchive.h"

#include "childrun.h"
#include "tempdir.h"
#include "testfiles.h"
#include "ziparchive.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <map>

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
    EXPECT_FALSE(exists(LogArchive::sidePath(m_archive)));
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
    EXPECT_FALSE(exists(LogArchive::sidePath(m_archive)));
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
    EXPECT_FALSE(exists(LogArchive::sidePath(m_archive)));
}

TEST_F(LogArchiveTest, AFolderWhereTheArchiveBelongsIsAClearFailure)
{
    fill(100);
    for (const std::string& blocker : {m_archive, LogArchive::sidePath(m_archive)}) {
        SCOPED_TRACE(blocker);
        ASSERT_EQ(::mkdir(blocker.c_str(), 0755), 0);
        std::int64_t size = 0;
        std::string error;
        EXPECT_EQ(LogArchive::pack(m_folder, m_archive, {}, size, error), ERR_COMPRESS_LOG_FAILED);
        EXPECT_NE(error.find(m_archive), std::string::npos);
        ASSERT_EQ(::rmdir(blocker.c_str()), 0);
    }
}

} // namespace
