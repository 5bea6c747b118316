#pragma once

// Gives a file an access ACL as the kernel keeps it ("system.posix_acl_access", what setfacl
// writes), without the acl tools: the owner rwx, the owning group r-x, one named entry (a user
// or a group) with the given permissions, the mask (rwx unless given) and others nothing. Its
// mode then reads 0770 (0750 with a mask r-x), as `ls -l` shows such a folder.
//
//   testsupport::setNamedAcl(folder, testsupport::AclTag::user, 07, nobody->pw_uid);

#include <sys/xattr.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class AclTag : std::uint16_t { user = 0x02, group = 0x08 };

// The ACL a folder's access is checked by, or the one its new files and folders start from.
enum class AclKind { access, defaults };

// False, with errno set, when the file system keeps no ACL or the file cannot take it.
inline bool setNamedAcl(const std::string& path, AclTag tag, std::uint16_t permissions,
    std::uint32_t id, std::uint16_t mask = 07, AclKind kind = AclKind::access)
{
    constexpr std::uint32_t none = 0xFFFFFFFF;
    struct Entry {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    };
    // Entries stand in the order of their tags: owner, users, group, groups, mask, others.
    std::vector<Entry> entries = {{0x01, 07, none}, {0x04, 05, none},
        {static_cast<std::uint16_t>(tag), permissions, id}, {0x10, mask, none}, {0x20, 0, none}};
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    std::string blob;
    const auto put = [&blob](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            blob += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4); // the format's version
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.permissions, 2);
        put(e.id, 4);
    }
    const char* name
        = kind == AclKind::access ? "system.posix_acl_access" : "system.posix_acl_default";
    return ::setxattr(path.c_str(), name, blob.data(), blob.size(), 0) == 0;
}

} // namespace testsupport
