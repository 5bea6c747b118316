#pragma once

// A small disk that a test can fill, seen by no one else: a tmpfs mounted in a mount namespace of
// the process's own, over a folder the test names or over a fresh one. Make it in a child (the
// helper below, or runChild/runInChild) before any thread starts: the namespace belongs to the
// thread that makes it and to the threads that thread starts later, and it ends, tmpfs and all,
// when the child ends. The parent and other tests keep seeing the folder as it was.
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

private:
    std::string m_path;
    std::string m_reason;
    bool m_mounted = false;
    bool m_madeFolder = false;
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
