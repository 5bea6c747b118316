#include "playerpath/playerpath.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(PlayerPath, FoldersAndRemoval)
{
    testsupport::TempDir dir;
    EXPECT_TRUE(PlayerPath::createDir(dir.file("a/b/c")));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(PlayerPath::createDir(dir.file("a/b/c")));
    EXPECT_TRUE(PlayerPath::createDir(QString::fromStdString(dir.file("q/r"))));
    std::ofstream(dir.file("plain")) << "x";
    EXPECT_FALSE(PlayerPath::createDir(dir.file("plain/below")));

    EXPECT_FALSE(PlayerPath::deleteFile(dir.file("missing")));
    EXPECT_TRUE(PlayerPath::deleteFile(dir.file("plain")));
    EXPECT_FALSE(fs::exists(dir.file("plain")));
}

// A folder of the SDK's own: what it makes is 0700 under any umask, the parents it makes too; a
// folder that is a link, no folder, or one that others may write is refused with the reason.
TEST(PlayerPath, PrivateFolders)
{
    testsupport::TempDir dir;
    const mode_t saved = ::umask(0);
    struct Case {
        const char* name;
        const char* setUp; // what stands under "f" before: "", "link", "file", "0777", "0755"
        bool made;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"missing, with a missing parent", "", true, ""},
        {"ours at 0755: tightened", "0755", true, ""},
        {"ours at 0777", "0777", false, "its group or others may write to it"},
        {"a link to a folder", "link", false, "it is a link"},
        {"a plain file", "file", false, "it is no folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir.path() + "/" + std::to_string(++n);
        const std::string setUp = c.setUp;
        const std::string folder = setUp.empty() ? base + "/parent/f" : base + "/f";
        ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
        if (setUp == "link") {
            ASSERT_EQ(::mkdir((base + "/target").c_str(), 0700), 0);
            ASSERT_EQ(::symlink((base + "/target").c_str(), folder.c_str()), 0);
        } else if (setUp == "file") {
            std::ofstream(folder) << "x";
        } else if (!setUp.empty()) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), setUp == "0777" ? 0777 : 0755), 0);
        }
        std::string refusal;
        EXPECT_EQ(PlayerPath::createPrivateDir(folder + "/", &refusal), c.made);
        if (c.made) {
            EXPECT_TRUE(refusal.empty()) << refusal;
            EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
            if (setUp.empty()) {
                EXPECT_EQ(fs::status(base + "/parent").permissions(), fs::perms::owner_all);
            }
        } else {
            EXPECT_EQ(refusal, folder + ": " + c.refusal);
        }
        EXPECT_EQ(fs::status(base).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec); // an existing parent stays
    }
    ::umask(saved);
}

TEST(PlayerPath, JsonFilesOfAFolder)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/";
    for (const char* name : {"b.json", "A.JSON", "a.txt", "c.Json", "json"})
        std::ofstream(folder + name) << "{}";
    fs::create_directories(folder + "x.json");
    EXPECT_EQ(
        PlayerPath::getFileName(folder), (std::vector<std::string> {"A.JSON", "b.json", "c.Json"}));
    EXPECT_TRUE(PlayerPath::getFileName(folder + "missing/").empty());
}

TEST(PlayerPath, LocalEncoding)
{
    EXPECT_EQ(PlayerPath::toLocal8Bit("/root/log/tarsiccore.log"), "/root/log/tarsiccore.log");
    EXPECT_EQ(PlayerPath::toLocal8Bit(std::string("ab\0cd", 5)), "ab");
    const std::string text = "/r\xc3\xa9p/x.log";
    EXPECT_EQ(
        PlayerPath::toLocal8Bit(text), QString::fromUtf8(text.c_str()).toLocal8Bit().toStdString());
}

} // namespace
