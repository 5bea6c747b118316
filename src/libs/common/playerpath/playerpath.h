#pragma once

#include "zlcommon_global.h"

#include <QString>

#include <string>
#include <vector>

// Folder and file helpers of the core's own folders (log, database, usage records).
class ZLCOMMON_EXPORT PlayerPath {
public:
    // True when the folder exists, else the result of creating it with its parents.
    static bool createDir(const std::string& folder);
    static bool createDir(const QString& folder);
    // Like createDir, but for a folder of the SDK's own that is the user's alone: every folder
    // it makes (the missing parents too) gets mode 0700 whatever the umask, and one that already
    // exists and belongs to this user is set to 0700 (the parents that exist are left as they
    // are). False, with the reason in *refusal when given, when it is no folder afterwards, or
    // when the name is a link, another user's folder, or one that others may write: files in
    // such a folder may have been put there by someone else. Its parent is refused (before
    // anything is made in it) when it belongs to a user other than this one or root, or when
    // another account may write to it and it is not sticky: everyone, a group other than this
    // user's, this user's group when another account has it too (as its primary group or as a
    // member), or a user or group its ACL names. Another user could then put a folder of theirs
    // in its place after the check.
    static bool createPrivateDir(const std::string& folder, std::string* refusal = nullptr);
    // Opens (creating it when absent) a file that only this user may read: mode 0600 whatever
    // the umask, a link under the name is not followed, and an existing file must be a plain
    // file of this user (it is set to 0600). flags are open(2)'s access and O_APPEND/O_TRUNC;
    // the descriptor, or -1 with errno set (ELOOP for a link, EPERM for another's file).
    static int openPrivateFile(const std::string& path, int flags);
    // The result of removing the file (false when there is none).
    static bool deleteFile(const std::string& path);
    // createPrivateDir, then the folder opened (O_DIRECTORY, a link not followed) and checked
    // again on its descriptor: the descriptor, through which what lies in the folder is reached
    // without its name being looked up again, or -1 with the reason in *refusal when given.
    static int openPrivateDir(const std::string& folder, std::string* refusal = nullptr);
    // Opens the entry name of the open folder (AT_FDCWD: name is a path) for reading when it is
    // a plain file of this user:
    // a link is not followed (-1, errno ELOOP), anything else is refused (-1, errno EPERM); a
    // fifo or device is not waited on.
    static int openOwnFileAt(int folder, const std::string& name);
    // Names of the entries of the open folder that end in suffix (any case; "*.json" by
    // default) and are no folders (a link is listed as what it is, not followed), sorted by name.
    static std::vector<std::string> getFileName(int folder, const std::string& suffix = ".json");
    // UTF-8 text in the local 8-bit encoding ("?" for what it cannot hold), cut at the
    // first NUL.
    static std::string toLocal8Bit(const std::string& text);
};
