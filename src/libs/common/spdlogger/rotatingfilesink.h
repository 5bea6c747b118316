#pragma once

#include "zlcommon_global.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// Told the name of the file that a rotation has just moved into the highest index.
using LogRotateCallback = std::function<void(const std::string& fileName)>;

// Size-rotated log file set: base.log, base.1.log ... base.N.log. Like spdlog's own rotating
// sink, but it reports the file that reaches the highest index and keeps going when a
// rename fails: the live file keeps every line and is appended to, the failure is reported
// (as an exception, after the message is written), and the next rotation is tried once the
// live file has grown by another maxSize bytes.
//
// Lines wait in a buffer of the sink's own until a flush or until it is full, and only the
// bytes that the system took count towards a file's size: on a full disk the file stops
// growing, so no rotation moves the history up for bytes that never landed, and an empty file
// is never rotated into the set. Lines that cannot be written wait (up to the buffer's size;
// later ones are dropped, each failure reported) and land once there is room again.
class ZLCOMMON_EXPORT rotating_file_sink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    rotating_file_sink(std::string baseFileName, std::uint64_t maxSize, std::uint64_t maxFiles,
        LogRotateCallback rotateCallback);
    ~rotating_file_sink() override;

    // Name of the file with the given index: 0 is the base name, i >= 1 inserts ".i" before
    // the extension (tarsiccore.log -> tarsiccore.3.log, logfile -> logfile.3).
    static std::string calcFileName(const std::string& baseFileName, std::uint64_t index);

    // Bytes the current file holds: its size at opening and what has landed in it since.
    std::uint64_t currentSize();

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void open(bool truncate);
    // Writes what waits and closes the file: "" or what failed.
    std::string close();
    // Writes what waits as far as the file takes it: "" or what failed.
    std::string writePending();
    // "" once rotated, else what failed (the live file is then open for appending).
    std::string rotate();
    // Size of the open file as the system has it.
    std::uint64_t openedSize() const;

    std::string m_baseFileName;
    std::uint64_t m_maxSize = 0;
    std::uint64_t m_maxFiles = 0;
    std::uint64_t m_currentSize = 0;
    // The size past which the next message rotates: maxSize, or more after a failed rotation.
    std::uint64_t m_rotateAt = 0;

    // Lines below warn collect up to this many bytes before they are written: fewer, larger
    // writes.
    static constexpr std::size_t kBufferSize = 64 * 1024;
    int m_openTries = 5;
    int m_openInterval = 10; // ms
    int m_fd = -1;
    std::string m_pending; // formatted lines not yet written
    std::string m_fileName;

    LogRotateCallback m_rotateCallback;
};
