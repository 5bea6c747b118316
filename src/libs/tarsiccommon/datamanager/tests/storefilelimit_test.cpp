#include "datamanager/datamanager.h"

#include "childrun.h"
#include "storetesthelpers.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using F = TarsicFieldName;
using Write = IDataManager::StoreWrite;

std::uintmax_t sizeOrZero(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

// A host whose process may write files only up to a size (RLIMIT_FSIZE, SIGXFSZ ignored as such
// a host must): a store write that would grow the files beyond it fails and says so, what was
// stored before stays, and once the limit is lifted the next write works and everything is
// still there after the store is opened again. Run in a child: the limit is per process.
TEST(StoreFileSizeLimit, AWriteBeyondTheLimitFailsAndLosesNothing)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string file = dir.file("tarsiccore.db");
    const testsupport::ChildResult child = testsupport::runChild([&] {
        storetest::logLines();
        DataManager& store = DataManager::getInstance();
        ASSERT_TRUE(store.init(folder, "tarsiccore.db"));
        ASSERT_TRUE(store.writeBatch(
            {{1, F::PLAYLIST, "before"}, {Write::commonSetting, F::LANGUAGE, "en"}}));
        store.setStringWithSN("S1", F::ip, "10.1.1.1");
        storetest::logLines().take();

        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t used = std::max(sizeOrZero(file), sizeOrZero(file + "-wal"));
        rlimit limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit original = limit;
        limit.rlim_cur = used + 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

        const std::string big(4 * 1024 * 1024, 'x');
        EXPECT_FALSE(store.writeBatch({{1, F::PLAYLIST, big}, {2, F::PLAN, "other"}}));
        EXPECT_GT(storetest::countContaining(storetest::logLines().take(), "error"), 0u)
            << "the failed write was not logged";
        EXPECT_EQ(store.getStringFromProgramID(1, F::PLAYLIST), "before");
        EXPECT_EQ(store.getStringFromProgramID(2, F::PLAN), "") << "half a batch was stored";
        EXPECT_EQ(store.getString(F::LANGUAGE), "en");
        EXPECT_EQ(store.getStringFromSN("S1", F::ip), "10.1.1.1");
        // A small write still fits.
        EXPECT_TRUE(store.writeBatch({{3, F::PLAN, "small"}}));

        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
        EXPECT_TRUE(store.writeBatch({{1, F::PLAYLIST, big}}));
        store.close();
        ASSERT_TRUE(store.init(folder, "tarsiccore.db"));
        EXPECT_EQ(store.getStringFromProgramID(1, F::PLAYLIST), big);
        EXPECT_EQ(store.getStringFromProgramID(3, F::PLAN), "small");
        EXPECT_EQ(store.getString(F::LANGUAGE), "en");
        EXPECT_EQ(store.getStringFromSN("S1", F::ip), "10.1.1.1");
        store.close();
    });
    EXPECT_TRUE(child.exited) << "the child died of signal " << child.signal;
    EXPECT_EQ(child.exitCode, 0);
}
