#pragma once

#include "zlcommon_global.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

// A file that is written aside and takes its final name by one rename, so that no reader ever
// sees a partial file under the final name and two runs writing to one name never write into
// one file. The side file is made in the final name's folder (a rename stays on one file
// system) with a name that no other run, in this or another process, can hold at the same
// time: ".NAME.XXXXXX.part", created exclusively, by default with mode 0600 (no link under the
// name is followed). No run opens another's side file to write it, and folder walks that hand
// files on skip such names (isSideName).
//
// A run holds a lock (flock) on its side file from create until commit or discard; the system
// lets it go when the process ends, however it ends. So a side file of the target whose lock
// can be taken belongs to a run that is gone (a killed process), and create removes those.
//
//   SideFile side(target);
//   if (!side.create()) ...;            // errno and error() say why
//   side.write(data, n);                // or std::fwrite(data, 1, n, side.stream())
//   if (!side.commit()) ...;            // a write, the close or the rename failed
//
// Unless it was committed, the side file is removed when the object goes.
class ZLCOMMON_EXPORT SideFile {
public:
    explicit SideFile(std::string target);
    ~SideFile();
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    // Makes the empty side file with the given mode (less the umask) and removes the side files
    // of the same target that dead runs left in the folder. False (errno and error() set) when
    // the folder cannot hold it.
    bool create(mode_t mode = 0600);
    const std::string& target() const { return m_target; }
    // The side file's path; empty before create.
    const std::string& path() const { return m_path; }
    // A stream writing the side file from its start, opened on the first call; nullptr when
    // create did not succeed or after close. Owned by this object.
    std::FILE* stream();
    // Writes all of data to the stream; false (error() set) on any failure.
    bool write(const char* data, std::size_t size);
    // Flushes and closes the stream (the side file stays, still held by this run): false when
    // a write or the close failed, as on a full disk.
    bool close();
    // Closes the side file and renames it over the target (a file there is replaced in one
    // step). False when anything on the way failed; the side file is then removed and the
    // target is as it was.
    bool commit();
    // For a side file that another writer has replaced by a rename of its own (a download into
    // path()): takes the lock of the file that now stands under path(), so that it stays this
    // run's. A SideFile of this process committed over path() hands its lock over with the file,
    // so the file was never free for another run's clean-up. False (errno set) when there is no
    // file or another run holds it.
    bool holdReplaced();
    // Removes the side file (closing it first); the target is not touched.
    void discard();
    // The first step that failed, with the system's text ("" while nothing failed).
    const std::string& error() const { return m_error; }

    // Whether a file name (without its folder) is one that create makes.
    static bool isSideName(const std::string& fileName);

private:
    // Keeps the first failure's text; leaves errno as the failure set it.
    bool fail(const char* what, int error);
    // Lets the lock go.
    void release();
    // The rename onto the target; onto another run's side file with the lock handed over.
    bool rename();
    // Ends this run's entry among the live runs of the process.
    void forget();

    std::string m_target;
    std::string m_path;
    std::string m_error;
    int m_fd = -1; // holds the lock
    bool m_closed = false; // close has ended the writing
    std::FILE* m_stream = nullptr;
};
