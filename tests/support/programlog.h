#pragma once

// One log file for a whole test program, started at its first use in a folder that lives until
// the program ends, and its text for checks of what was logged. Header only: it uses the SDK's
// logger, which the test programs link and this support library does not.
//
//   const std::string& logFile() { return testsupport::programLog("transport.log"); }

#include "spdlogger/spdlogger.h"
#include "tempdir.h"

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The program's log file; the name of the first call names it, later names are not used.
inline const std::string& programLog(const std::string& name)
{
    static TempDir dir;
    static const std::string file = [&name] {
        const std::string path = dir.file(name);
        SpdLogger::init(path, 10, 2, LogLevel::Debug, nullptr, false);
        return path;
    }();
    return file;
}

// What the log file holds so far (the logger flushed first).
inline std::string logTextOf(const std::string& file)
{
    if (auto logger = SpdLogger::getSpdLog())
        logger->flush();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testsupport
