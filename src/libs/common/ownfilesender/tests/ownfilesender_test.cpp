// The walk over a folder of the SDK's own: which entries reach the sender, what is removed, and
// that a name is removed only while it still holds the file that was sent.
#include "ownfilesender/ownfilesender.h"

#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The content of an open descriptor, read from its start.
std::string contentOf(int fd)
{
    std::string text;
    char buffer[256];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(fd, buffer, sizeof(buffer), at)) > 0; at += n)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

class OwnFileSenderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::mkdir(folder().c_str(), 0700), 0); }
    std::string folder() const { return m_dir.path() + "/own"; }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(folder() + "/" + name) << text;
    }
    testsupport::TempDir m_dir;
};

TEST_F(OwnFileSenderTest, OnlyPlainFilesOfTheSuffixAreSentAndOnlyThoseTakenAreRemoved)
{
    const std::string outside = m_dir.file("outside.txt");
    std::ofstream(outside) << "outside";
    write("a.dmp", "a");
    write("B.DMP", "b");
    write("refused.dmp", "r");
    write("other.txt", "o");
    ASSERT_EQ(::symlink(outside.c_str(), (folder() + "/link.dmp").c_str()), 0);
    ASSERT_EQ(::link(outside.c_str(), (folder() + "/hard.dmp").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder() + "/fifo.dmp").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder() + "/x.dmp").c_str(), 0700), 0);
    std::vector<std::string> sent;
    const bool used = OwnFileSender::sendEach(
        folder(), ".dmp", [](const std::string& name) { return name != "skipped.dmp"; },
        [&](int fd, const std::string& path) {
            sent.push_back(path + "=" + contentOf(fd));
            return path != folder() + "/refused.dmp";
        });
    EXPECT_TRUE(used);
    const std::string f = folder() + "/";
    EXPECT_EQ(sent, (std::vector<std::string> {f + "B.DMP=b", f + "a.dmp=a", f + "refused.dmp=r"}));
    EXPECT_EQ(testsupport::filesIn(folder()),
        (std::vector<std::string> {
            "fifo.dmp", "hard.dmp", "link.dmp", "other.txt", "refused.dmp", "x.dmp"}));
    EXPECT_EQ(testsupport::readWholeFile(outside), "outside");
}

TEST_F(OwnFileSenderTest, ANameThatNoLongerHoldsTheSentFileStays)
{
    write("a.dmp", "sent");
    const bool used
        = OwnFileSender::sendEach(folder() + "/", ".dmp", {}, [&](int, const std::string& path) {
              // Another dump takes the name while the first one is sent.
              std::ofstream(path + ".new") << "newer";
              return std::rename((path + ".new").c_str(), path.c_str()) == 0;
          });
    EXPECT_TRUE(used);
    EXPECT_EQ(testsupport::readWholeFile(folder() + "/a.dmp"), "newer");
}

// Many files: each is opened, sent and closed in turn (no descriptor is held past its file),
// and the sender sees each one once, in name order, with its own content.
TEST_F(OwnFileSenderTest, ManyFilesAreEachSentOnceInNameOrder)
{
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "%05d.dmp", i);
        write(name, name);
    }
    // Far fewer descriptors than files: a descriptor kept per file would run out.
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit few = before;
    few.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    int calls = 0;
    bool inOrder = true;
    EXPECT_TRUE(OwnFileSender::sendEach(folder(), ".dmp", {}, [&](int fd, const std::string& path) {
        char name[32];
        std::snprintf(name, sizeof(name), "%05d.dmp", calls++);
        inOrder = inOrder && path == folder() + "/" + name && contentOf(fd) == name;
        return true;
    }));
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(calls, count);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(testsupport::filesIn(folder()).empty());
}

TEST_F(OwnFileSenderTest, AStopEndsTheWalkBetweenTwoFilesAndARefusedFolderIsNotRead)
{
    write("1.dmp", "1");
    write("2.dmp", "2");
    std::atomic<bool> stop {false};
    int calls = 0;
    EXPECT_TRUE(OwnFileSender::sendEach(
        folder(), ".dmp", {},
        [&](int, const std::string&) {
            ++calls;
            stop = true;
            return true;
        },
        &stop));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(testsupport::filesIn(folder()), std::vector<std::string> {"2.dmp"});

    ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
    std::string refusal;
    EXPECT_FALSE(OwnFileSender::sendEach(
        folder(), ".dmp", {},
        [&](int, const std::string&) {
            ADD_FAILURE() << "a file of a refused folder was sent";
            return true;
        },
        nullptr, &refusal));
    EXPECT_NE(refusal.find("others may write"), std::string::npos) << refusal;
}

} // namespace
