#include "ftptestserver.h"

#include <chrono>
#include <thread>
#include <vector>

namespace testsupport {

std::string terminalFtpPassword(const std::string& sn, const std::string& suffix)
{
    const std::string head
        = sn.size() >= 8 ? sn.substr(sn.size() - 8) : std::string(8 - sn.size(), '0') + sn;
    return head + suffix;
}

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
    // The port is free when picked but could be taken before the server binds it: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = freeLoopbackPort();
        if (port <= 0)
            continue;
        const std::string support = TARSIC_TEST_SUPPORT_DIR;
        std::vector<std::string> argv;
        if (m_diskCapacity >= 0)
            argv = {systemPython, support + "/fulldiskftpserver.py", "127.0.0.1",
                std::to_string(port), m_user, m_password, m_root, std::to_string(m_diskCapacity),
                std::to_string(m_fullReply)};
        else if (m_rateLimit > 0)
            argv = {systemPython, support + "/throttledftpserver.py", "127.0.0.1",
                std::to_string(port), m_user, m_password, m_root, std::to_string(m_rateLimit)};
        else
            argv = {systemPython, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port),
                "-u", m_user, "-P", m_password, "-d", m_root, "-w"};
        if (!m_process.start(argv, m_log))
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end && m_process.running()) {
            if (waitForPort(port, 100)) {
                m_port = port;
                return true;
            }
        }
        m_process.stop();
    }
    return false;
}

void FtpTestServer::stop()
{
    m_process.stop();
}

} // namespace testsupport
