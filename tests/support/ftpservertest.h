#pragma once

// A test against one terminal's FTP server: a real server on loopback serving root() to the
// user admin with the terminal's password, a local folder beside it, and the FTP client's
// parameters for a transfer between the two. Header only: the parameters are the SDK's record,
// which the test programs link and this support library does not.
//
//   class FtpClientTest : public testsupport::FtpServerTest {
//   protected:
//       FtpClientTest() : FtpServerTest(serialNumber, password) {}
//   };

#include "ftptestserver.h"
#include "tempdir.h"

#include "records/ftp/ftprecords.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace testsupport {

class FtpServerTest : public ::testing::Test {
protected:
    FtpServerTest(std::string sn, std::string password)
        : m_sn(std::move(sn))
        , m_password(std::move(password))
    {
    }

    void SetUp() override
    {
        std::filesystem::create_directories(root());
        std::filesystem::create_directories(local());
        startServer();
    }

    // A fresh server on the same folder (a test that stopped or killed the last one).
    void startServer()
    {
        m_server = std::make_unique<FtpTestServer>(root(), m_password);
        ASSERT_TRUE(m_server->start()) << "pyftpdlib did not start";
    }

    std::string root() const { return m_dir.path() + "/root"; }
    std::string local() const { return m_dir.path() + "/local"; }

    ns::FtpParam param(const std::string& remote, const std::string& localPath) const
    {
        ns::FtpParam p;
        p.hostIp = "127.0.0.1";
        p.port = m_server->port();
        p.username = "admin";
        p.sn = m_sn;
        p.remotePath = remote;
        p.localPath = localPath;
        p.fileInfo.fileName = std::filesystem::path(localPath).filename().string();
        return p;
    }

    const std::string m_sn;
    const std::string m_password;
    TempDir m_dir;
    std::unique_ptr<FtpTestServer> m_server;
};

} // namespace testsupport
