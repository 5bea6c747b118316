#include "playerpath/playerpath.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>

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
