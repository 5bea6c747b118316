#pragma once

// A small disk that a test can fill or make read-only, seen by no one else: a tmpfs mounted in a
// mount namespace of the process's own, over a folder the test names or over a fresh one. Make it
// in a child (the helper below, or runChild/runInChild) before any thread starts: the namespace
// belongs to the thread that makes it, to the threads that thread starts later and to the
// processes it forks, and it ends, tmpfs and all, when the child ends. The parent and other tests
// keep seeing the folder as it was.
//
//   const auto run = testsupport::runOnFullDisk(64 * 1024, [&](testsupport::FullDisk& disk) {
//       ASSERT_TRUE(disk.fill());
//       EXPECT_FALSE(writeSomething(disk.file("x")));
//   });
//   if (run.skipped)
//       GTEST_SKIP() << run.reason;
//   EXPECT_TRUE(run.result);

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class FullDisk {
public:
    // Mounts a tmpfs of the given size over folder, or over a fresh folder when folder is empty
    // (root: a mount namespace of its own; other users: a user namespace as well).
    explicit FullDisk(std::uint64_t bytes = 64 * 1024, const std::string& folder = std::string());
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ok() const { return m_mounted; }
    // Why it is not ok.
    const std::string& reason() const { return m_reason; }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    // Writes a filler file until the disk takes no more bytes: true when the disk said it is
    // full (ENOSPC). remove(fillerName) gives the room back.
    bool fill(const std::string& fillerName = "filler");
    std::uint64_t freeBytes() const;

    // From now on folder (the disk itself when empty; any folder, since the namespace is this
    // process's) reads as it is and refuses every write (EROFS). Descriptors opened for writing
    // before keep their access.
    bool makeReadOnly(const std::string& folder = std::string());

    // Gives every page of file its block now, by writing back what it holds. Needed for a file
    // that is mapped shared (SQLite's "-shm"): on a full tmpfs, touching a mapped page that has
    // no block yet raises SIGBUS instead of failing a write. Call it while nothing else uses
    // the file, before fill().
    static bool allocateWholeFile(const std::string& file);

private:
    std::string m_path;
    std::string m_reason;
    bool m_mounted = false;
    bool m_madeFolder = false;
    std::vector<std::string> m_readOnlyViews;
};

struct FullDiskRun {
    bool skipped = false; // no tmpfs could be mounted here; reason says why
    std::string reason;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
};

// Runs body in a forked child that has a FullDisk of the given size; assertions inside count
// as in runInChild. The parent must have started no threads.
FullDiskRun runOnFullDisk(std::uint64_t bytes, const std::function<void(FullDisk&)>& body);
// The same with the tmpfs over folder (which must exist), for code that writes to a folder the
// test set up before.
FullDiskRun runOnFullDisk(
    std::uint64_t bytes, const std::string& folder, const std::function<void(FullDisk&)>& body);

} // namespace testsupport
