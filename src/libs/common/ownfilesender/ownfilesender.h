#pragma once

#include "zlcommon_global.h"

#include <atomic>
#include <functional>
#include <string>

// Hands the files of one of the SDK's own folders (usage records, crash dumps) to a sender one
// at a time, in name order, and removes each one the sender took. The folder must be the user's
// alone (PlayerPath::openPrivateDir). Each entry is reached through the folder's descriptor,
// opened without following a link and given to the sender as that descriptor only when it is a
// plain file of this user with no other name: a link (even to a file of ours), a hard link, a
// folder, a fifo or another user's file is neither sent nor removed, and a name that no longer
// holds the file that was sent is left alone.
class ZLCOMMON_EXPORT OwnFileSender {
public:
    // Whether the entry of that name is to be sent (its name only; nothing is opened yet).
    using Wanted = std::function<bool(const std::string& name)>;
    // Sends the open file fd (path: folder + name, for the form and the log); true when it was
    // taken, and it is then removed. The descriptor stays open through the call.
    using Send = std::function<bool(int fd, const std::string& path)>;

    // Every entry of folder whose name ends in suffix (any case) and that wanted accepts (all
    // when empty), until *stop (when given) turns true between two files. False, with the
    // reason in *refusal when given, when the folder is not used at all.
    static bool sendEach(const std::string& folder, const std::string& suffix, const Wanted& wanted,
        const Send& send, const std::atomic<bool>* stop = nullptr, std::string* refusal = nullptr);
    // One entry of the open folder (AT_FDCWD: name is a path), sent as sendEach sends it; the
    // result of send, false when it is no plain file of this user. Nothing is removed.
    static bool sendOne(
        int folder, const std::string& name, const std::string& path, const Send& send);
};
