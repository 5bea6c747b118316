#pragma once

// An SDK started once for a whole test program under a temporary root, with its log copied to
// standard output, and what a call writes to every output: both copies of the log, standard
// error and Qt's message output (read through a handler installed before the SDK starts, as a
// host's own). Header only: it uses the SDK's
// exported start-up and logger, which the test programs link and this support library does not.
//
//   const testsupport::WrittenLog w = testsupport::sdkLogCopies().written("login", [&] { ... });

#include "childprocess.h"
#include "exporttarsiccore.h"
#include "qtoutput.h"
#include "spdlogger/spdlogger.h"
#include "stdoutcapture.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace testsupport {

struct WrittenLog {
    std::string log; // the log file's lines since the call began
    std::string out; // what standard output caught meanwhile
    std::string err; // what standard error caught meanwhile
    std::string qt; // Qt's messages meanwhile, one a line
};

class SdkLogCopies {
public:
    // Starts the SDK under "DIR/sdk"; its start-up fetches the server lists from a closed port
    // on loopback. Set further environment before the first use.
    SdkLogCopies()
    {
        const std::string closed = "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
        ::setenv("TARSIC_DOWNLOAD_HOST", closed.c_str(), 1);
        m_root = m_dir.path() + "/sdk";
        QtOutput::install();
        EXPECT_EQ(zlInit(m_root.c_str(), "credentials"), 0);
    }

    const TempDir& dir() const { return m_dir; }
    const std::string& root() const { return m_root; }

    // The log file's text so far (the logger flushed first).
    std::string logText() const
    {
        if (auto logger = SpdLogger::getSpdLog())
            logger->flush();
        std::ifstream in(m_root + "/log/tarsiccore.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs call with standard output and error caught and returns what it wrote to each
    // output.
    template <class Call> WrittenLog written(const std::string& name, Call&& call) const
    {
        const std::size_t from = logText().size();
        const std::size_t qtFrom = QtOutput::text().size();
        StdoutCapture capture(m_dir.path() + "/" + name + ".out");
        StdoutCapture errors(m_dir.path() + "/" + name + ".err", STDERR_FILENO);
        const bool caught = capture.start() && errors.start();
        call();
        if (auto logger = SpdLogger::getSpdLog())
            logger->flush(); // the copy on standard output waits for it as the file does
        WrittenLog w;
        w.err = errors.stop();
        w.out = capture.stop();
        EXPECT_TRUE(caught);
        w.log = logText().substr(from);
        w.qt = QtOutput::text().substr(qtFrom);
        return w;
    }

private:
    TempDir m_dir;
    std::string m_root;
};

// The program's one SDK, started at its first use.
inline const SdkLogCopies& sdkLogCopies()
{
    static const SdkLogCopies copies;
    return copies;
}

} // namespace testsupport
