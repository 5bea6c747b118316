/*
 * Builds the command line of a Python FTP server from the stored settings, runs it as a child
 * process and learns the port from a file that the server writes. A changed setting therefore
 * takes effect only at the next start(). What the server has done is read back from its log,
 * searched from the offset at which the current start's output begins.
 */
#include "ftptestserver.h"

#include "waituntil.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

namespace testsupport {

std::string terminalFtpPassword(const std::string& sn, const std::string& suffix)
{
    // "1234567890" gives the head "34567890", and "123" gives "00000123".
    const std::string head
        = sn.size() >= 8 ? sn.substr(sn.size() - 8) : std::string(8 - sn.size(), '0') + sn;
    return head + suffix;
}

// The log path is built from the member m_root, since the parameter has been moved from by then;
// this needs m_root declared before m_log.
FtpTestServer::FtpTestServer(std::string rootDir, std::string password, std::string user)
    : m_root(std::move(rootDir))
    , m_password(std::move(password))
    , m_user(std::move(user))
    , m_log(m_root + ".ftpserver.log")
{
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

bool FtpTestServer::start()
{
    stop();
    // A port file left behind would end the wait below at once and hand back the port of a server
    // that is gone.
    const std::string portFile = m_root + ".ftpport";
    std::remove(portFile.c_str()); // of an earlier start
    // "--name=value", so that a value starting with '-' (a serial number's tail) stays a value.
    std::vector<std::string> argv
        = {systemPython, std::string(TARSIC_TEST_SUPPORT_DIR) + "/ftpserver.py", "--root=" + m_root,
            "--user=" + m_user, "--password=" + m_password, "--port-file=" + portFile};
    const auto option = [&argv](const char* name, const std::string& value) {
        argv.push_back(std::string(name) + "=" + value);
    };
    if (m_rateLimit > 0)
        option("--rate", std::to_string(m_rateLimit));
    if (m_uploadRateLimit > 0)
        option("--upload-rate", std::to_string(m_uploadRateLimit));
    if (m_receiveBuffer > 0)
        option("--receive-buffer", std::to_string(m_receiveBuffer));
    // Zero is a real setting here, as it is for the stall and hold counts below, so only a
    // negative value leaves the option out.
    if (m_diskCapacity >= 0) {
        option("--disk", std::to_string(m_diskCapacity));
        option("--full-reply", std::to_string(m_fullReply));
    }
    if (m_noData)
        argv.push_back("--no-data");
    if (m_stallAfter >= 0)
        option("--stall-after", std::to_string(m_stallAfter));
    if (m_holdAfter >= 0) {
        option("--hold-after", std::to_string(m_holdAfter));
        option("--release", m_release);
    }
    if (m_lateConfirm > 0)
        option("--late-confirm", std::to_string(m_lateConfirm));
    if (m_lateDelete > 0)
        option("--late-delete", std::to_string(m_lateDelete));
    for (const std::string& name : m_extraListing)
        option("--extra", name);
    if (!m_banner.empty())
        option("--banner", m_banner);
    {
        // Opening at the end makes tellg() the log's present size. It is taken before the child
        // starts, so that none of its lines are missed.
        std::ifstream log(m_log, std::ios::ate);
        m_logStart = log ? static_cast<std::streamoff>(log.tellg()) : 0;
    }
    if (!m_process.start(argv, m_log))
        return false;
    // The wait also ends when the child has exited, so true does not yet mean a listening server;
    // reading the port and connecting to it decide that.
    const bool listening
        = waitUntil([&] { return !m_process.running() || std::ifstream(portFile).good(); },
            std::chrono::seconds(15));
    std::ifstream in(portFile);
    if (!listening || !(in >> m_port) || !waitForPort(m_port, 15000)) {
        m_process.stop();
        m_port = 0;
        return false;
    }
    return true;
}

// The log lines of the current start (the log file keeps those of earlier starts).
static std::vector<std::string> linesFrom(const std::string& log, std::streamoff start)
{
    std::vector<std::string> lines;
    // A log that cannot be opened yields no lines, so the queries then report that nothing has
    // happened.
    std::ifstream in(log);
    in.seekg(start);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A line that ends in "STOR received /a.bin" yields "/a.bin".
std::vector<std::string> FtpTestServer::storesReceived() const
{
    static const std::string mark = "STOR received ";
    std::vector<std::string> paths;
    for (const std::string& line : linesFrom(m_log, m_logStart)) {
        const std::size_t at = line.find(mark);
        if (at != std::string::npos)
            paths.push_back(line.substr(at + mark.size()));
    }
    return paths;
}

// Reads the log anew on each call, so a test can poll the state queries built on it while the
// server runs.
static bool logSays(const std::string& log, std::streamoff start, const std::string& word)
{
    for (const std::string& line : linesFrom(log, start))
        if (line.find(" " + word) != std::string::npos)
            return true;
    return false;
}

bool FtpTestServer::holding() const
{
    return logSays(m_log, m_logStart, "holding");
}

bool FtpTestServer::confirmingLate() const
{
    return logSays(m_log, m_logStart, "confirming late");
}

bool FtpTestServer::deletingLate() const
{
    return logSays(m_log, m_logStart, "deleting late");
}

bool FtpTestServer::lateDeleteAnswered() const
{
    return logSays(m_log, m_logStart, "late delete answered");
}

bool FtpTestServer::stalled() const
{
    return logSays(m_log, m_logStart, "stalled");
}

void FtpTestServer::stop()
{
    m_process.stop();
}

} // namespace testsupport
