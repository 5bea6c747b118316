#include "playerpath/playerpath.h"

#include "posixacl.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <QString>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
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

// Whether an account other than this user has the user's group (as its primary group or as a
// member): then that group's write lets another account in.
bool ownGroupShared()
{
    const passwd* self = ::getpwuid(::geteuid());
    const std::string name = self ? self->pw_name : "";
    if (const group* own = ::getgrgid(::getegid()))
        for (char** member = own->gr_mem; *member; ++member)
            if (name != *member)
                return true;
    bool shared = false;
    ::setpwent();
    while (const passwd* account = ::getpwent())
        shared = shared || (account->pw_gid == ::getegid() && account->pw_uid != ::geteuid());
    ::endpwent();
    return shared;
}

// A folder of the SDK's own: what it makes is 0700 under any umask, the parents it makes too; a
// folder that is a link, no folder, or one that others may write is refused with the reason.
// Its parent may be the host's with any mode that lets no other user change it: one others may
// write is refused unless sticky, and nothing is made in it.
TEST(PlayerPath, PrivateFolders)
{
    testsupport::TempDir dir;
    const mode_t saved = ::umask(0);
    struct Case {
        const char* name;
        const char* setUp; // what stands under "f" before: "", "link", "file", "0777", "0755"
        mode_t parentMode; // of the existing parent "base"
        bool made;
        const char* refusal; // of "f", or of "base" when parentRefused
        bool parentRefused = false;
        bool otherGroup = false; // the parent's group is not the user's own
    };
    const char* const openParent = "its group or others may write to it and it is not sticky";
    const char* const sharedParent
        = "its group, which other accounts share, may write to it and it is not sticky";
    const std::vector<Case> cases = {
        {"missing, with a missing parent", "", 0755, true, ""},
        {"ours at 0755: tightened", "0755", 0755, true, ""},
        {"ours at 0777", "0777", 0755, false, "its group or others may write to it"},
        {"a link to a folder", "link", 0755, false, "it is a link"},
        {"a plain file", "file", 0755, false, "it is no folder"},
        {"missing, in a parent of 0700", "0700", 0700, true, ""},
        {"missing, in a sticky parent others may write", "0700", 01777, true, ""},
        {"missing, in a sticky parent its group may write", "0700", 01770, true, ""},
        {"missing, in a parent others may write", "0700", 0777, false, openParent, true},
        {"missing, in a parent another group may write", "0700", 0775, false, openParent, true,
            true},
        // Taken when the group is the user's alone (as root's is), refused when another
        // account has it (as nobody's nogroup).
        ownGroupShared()
            ? Case {"missing, in a parent the user's own, shared group may write", "0700", 0775,
                false, sharedParent, true}
            : Case {"missing, in a parent the user's own group may write", "0700", 0775, true, ""},
        {"ours at 0700, in a parent others may write", "0700", 0757, false, openParent, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir.path() + "/" + std::to_string(++n);
        const std::string setUp = c.setUp;
        const std::string folder = setUp.empty() ? base + "/parent/f" : base + "/f";
        ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
        const bool missing = std::string(c.name).rfind("missing", 0) == 0;
        if (setUp == "link") {
            ASSERT_EQ(::mkdir((base + "/target").c_str(), 0700), 0);
            ASSERT_EQ(::symlink((base + "/target").c_str(), folder.c_str()), 0);
        } else if (setUp == "file") {
            std::ofstream(folder) << "x";
        } else if (!setUp.empty() && !missing) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(folder.c_str(), std::stoi(setUp, nullptr, 8)), 0);
        }
        if (c.otherGroup) {
            const group* other = testsupport::chownableOtherGroup();
            if (!other) {
                std::printf("skipped (needs root and the group nogroup): %s\n", c.name);
                continue;
            }
            ASSERT_EQ(::chown(base.c_str(), static_cast<uid_t>(-1), other->gr_gid), 0);
        }
        ASSERT_EQ(::chmod(base.c_str(), c.parentMode), 0);
        std::string refusal;
        EXPECT_EQ(PlayerPath::createPrivateDir(folder + "/", &refusal), c.made);
        if (c.made) {
            EXPECT_TRUE(refusal.empty()) << refusal;
            EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
            if (setUp.empty()) {
                EXPECT_EQ(fs::status(base + "/parent").permissions(), fs::perms::owner_all);
            }
        } else {
            EXPECT_EQ(refusal, (c.parentRefused ? base : folder) + ": " + c.refusal);
        }
        if (c.parentRefused && missing) {
            EXPECT_FALSE(fs::exists(folder));
        }
        struct stat st { };
        ASSERT_EQ(::stat(base.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.parentMode); // an existing parent stays
    }
    ::umask(saved);

    // A parent of another user (root's excepted): its owner may change it at any time.
    const passwd* nobody = testsupport::chownableOtherUser();
    if (!nobody) {
        std::printf("skipped (needs root and the user nobody): a parent of another user\n");
        return;
    }
    const std::string base = dir.path() + "/others";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(::chown(base.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    std::string refusal;
    EXPECT_FALSE(PlayerPath::createPrivateDir(base + "/f/", &refusal));
    EXPECT_EQ(refusal, base + ": it belongs to another user");
    EXPECT_FALSE(fs::exists(base + "/f"));
}

// A parent whose ACL lets another user or a group write is refused as one others may write
// (its mode shows only the mask, in the group's bits), and nothing is made in it; a named
// entry's write that the mask takes away lets nobody in, nor one for the user itself, nor one
// in a sticky parent; an ACL its new folders start from opens none of them to another user.
TEST(PlayerPath, AParentAnAclOpensToOthersIsRefused)
{
    using testsupport::AclKind;
    using testsupport::AclTag;
    struct Case {
        const char* name;
        AclTag tag;
        std::uint32_t id;
        std::uint16_t mask;
        bool made;
        AclKind kind = AclKind::access;
        mode_t sticky = 0;
    };
    const std::uint32_t other = ::geteuid() + 1;
    const std::vector<Case> cases = {
        {"another user may write", AclTag::user, other, 07, false},
        {"a group may write", AclTag::group, ::getegid() + 1, 07, false},
        {"another user's write the mask takes away", AclTag::user, other, 05, true},
        {"the user itself may write", AclTag::user, ::geteuid(), 07, true},
        {"another user may write to a sticky parent", AclTag::user, other, 07, true,
            AclKind::access, S_ISVTX},
        {"new folders start with another user's write", AclTag::user, other, 07, true,
            AclKind::defaults},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = dir.path() + "/" + std::to_string(++n);
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        if (!testsupport::setNamedAcl(base, c.tag, 07, c.id, c.mask, c.kind)) {
            std::printf("skipped (the file system keeps no ACL): %s\n", c.name);
            return;
        }
        if (c.sticky != 0) {
            struct stat st { };
            ASSERT_EQ(::stat(base.c_str(), &st), 0);
            ASSERT_EQ(::chmod(base.c_str(), (st.st_mode & 07777) | c.sticky), 0);
        }
        std::string refusal;
        EXPECT_EQ(PlayerPath::createPrivateDir(base + "/f/", &refusal), c.made) << refusal;
        EXPECT_EQ(fs::exists(base + "/f"), c.made);
        if (c.made) {
            // What is made in it is the user's alone, whatever ACL it started from.
            EXPECT_EQ(PlayerPath::createPrivateDir(base + "/f/g/", &refusal), true) << refusal;
            struct stat made { };
            ASSERT_EQ(::stat((base + "/f").c_str(), &made), 0);
            EXPECT_EQ(made.st_mode & 07777, 0700u);
        }
        if (!c.made) {
            EXPECT_EQ(refusal,
                base + ": an ACL lets another user or group write to it and it is not sticky");
        }
    }
}

// The listing of an open folder: "*.json" in any case, no folders; a link is listed as what it
// is and opening it fails, as does opening what is no plain file.
TEST(PlayerPath, JsonFilesOfAFolder)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/";
    for (const char* name : {"b.json", "A.JSON", "a.txt", "c.Json", "json"})
        std::ofstream(folder + name) << "{}";
    fs::create_directories(folder + "x.json");
    ASSERT_EQ(::symlink((folder + "b.json").c_str(), (folder + "link.json").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "pipe.json").c_str(), 0600), 0);
    std::string refusal;
    const int fd = PlayerPath::openPrivateDir(folder, &refusal);
    ASSERT_GE(fd, 0) << refusal;
    EXPECT_EQ(PlayerPath::getFileName(fd),
        (std::vector<std::string> {"A.JSON", "b.json", "c.Json", "link.json", "pipe.json"}));
    const int plain = PlayerPath::openOwnFileAt(fd, "b.json");
    EXPECT_GE(plain, 0);
    ::close(plain);
    struct Case {
        const char* name;
        int error;
    };
    for (const Case& c : {Case {"link.json", ELOOP}, Case {"pipe.json", EPERM},
             Case {"x.json", EPERM}, Case {"missing.json", ENOENT}}) {
        errno = 0;
        EXPECT_EQ(PlayerPath::openOwnFileAt(fd, c.name), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    ::close(fd);
    EXPECT_EQ(PlayerPath::openPrivateDir(folder + "link.json/", &refusal), -1);
    EXPECT_EQ(refusal, folder + "link.json: it is a link");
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
