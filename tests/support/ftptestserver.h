#pragma once

#include "childprocess.h"

#include <chrono>
#include <cstdlib>
#include <ios>
#include <string>
#include <vector>

namespace testsupport {

// The password of a terminal's FTP server as the SDK derives it: the last eight characters of
// the serial number (a shorter one padded with '0' in front), then the configured suffix.
std::string terminalFtpPassword(const std::string& sn, const std::string& suffix);

// One way a terminal's FTP server stalls, and the bound within which a transfer must end.
struct FtpStallCase {
    std::string name;
    bool noData; // data connections never come up
    long long stallAfter; // bytes after which data stops moving (-1: never)
    std::chrono::milliseconds bound;
};

// A terminal that confirms a whole file (226 after STOR or RETR) this many seconds after its last
// byte, and whether the transfer must still succeed.
struct FtpLateConfirmCase {
    std::string name;
    double delaySeconds;
    bool succeeds;
    std::chrono::milliseconds bound; // within which a failing one ends, from the delay's start
};

// The ways a put fails on a terminal that already holds the file whole: its STOR goes out
// only where the failure comes after it (a stall after half the file, and a data connection
// that never comes up, after which active mode sends the STOR).
enum class FtpPutFailure { NoData, StopBeforeTheStor, RefusedLogIn, StallAfterHalf };
struct FtpPutFailureCase {
    const char* name;
    FtpPutFailure failure;
};
inline std::vector<FtpPutFailureCase> putFailureCases()
{
    return {{"no data connection", FtpPutFailure::NoData},
        {"a stop before the STOR", FtpPutFailure::StopBeforeTheStor},
        {"a refused log-in", FtpPutFailure::RefusedLogIn},
        {"a stall after half the file", FtpPutFailure::StallAfterHalf}};
}

// The FTP client's bounds made small for one test through their environment overrides:
// connecting, accepting an active data connection and a transfer that moves no byte.
class SmallFtpBounds {
public:
    SmallFtpBounds(int connectMs = 1000, int acceptMs = 1000, int stallMs = 1500)
        : m_connect(connectMs)
        , m_stall(stallMs)
    {
        ::setenv("TARSIC_FTP_CONNECT_TIMEOUT_MS", std::to_string(connectMs).c_str(), 1);
        ::setenv("TARSIC_FTP_ACCEPT_TIMEOUT_MS", std::to_string(acceptMs).c_str(), 1);
        ::setenv("TARSIC_FTP_STALL_TIMEOUT_MS", std::to_string(stallMs).c_str(), 1);
    }
    ~SmallFtpBounds()
    {
        ::unsetenv("TARSIC_FTP_CONNECT_TIMEOUT_MS");
        ::unsetenv("TARSIC_FTP_ACCEPT_TIMEOUT_MS");
        ::unsetenv("TARSIC_FTP_STALL_TIMEOUT_MS");
    }
    SmallFtpBounds(const SmallFtpBounds&) = delete;
    SmallFtpBounds& operator=(const SmallFtpBounds&) = delete;

    // What a bound may be passed by on a loaded machine (a sanitized build beside other tests):
    // below the 3 s by which a late confirmation misses the stall bound, and far below the test
    // server's own idle time-out, which alone would end a transfer no bound ended.
    static constexpr std::chrono::seconds slack {2};

    // The two stalls of a transfer of one file of this size: data connections that never come
    // up (bounded by connecting) and data that stops after half the file (bounded by the stall).
    std::vector<FtpStallCase> stallCases(std::size_t fileSize) const
    {
        return {{"no data connection", true, -1, m_connect},
            {"half the file", false, static_cast<long long>(fileSize / 2), m_stall}};
    }

    // Makes the command bound that of the case: small for the case it bounds (no data
    // connection), roomy for a stall, which the stall bound alone must end. On a loaded machine
    // the server may take a second to answer the commands before the data moves; a small
    // command bound would end such a transfer before its stall.
    void useFor(bool noDataConnection) const
    {
        const long long connect = noDataConnection ? m_connect.count() : roomyCommandMs;
        ::setenv("TARSIC_FTP_CONNECT_TIMEOUT_MS", std::to_string(connect).c_str(), 1);
    }
    static constexpr long long roomyCommandMs = 10000;

    // The bounds of the late confirmation cases: a command bound that leaves a loaded server a
    // few seconds for its replies before the data, and a stall bound well past it.
    static SmallFtpBounds forLateConfirmations() { return SmallFtpBounds(3000, 1000, 8000); }

    // A confirmation after the command bound (which counts in whole seconds) and before the
    // stall bound is waited for; one past the stall bound ends the transfer within it.
    std::vector<FtpLateConfirmCase> lateConfirmCases() const
    {
        const double connect = static_cast<double>((m_connect.count() + 999) / 1000);
        const double stall = m_stall.count() / 1000.0;
        return {{"confirmed between the command and the stall bound", (connect + stall) / 2, true,
                    m_stall},
            {"confirmed past the stall bound", stall + 3, false, m_stall}};
    }

private:
    std::chrono::milliseconds m_connect;
    std::chrono::milliseconds m_stall;
};

// A real FTP server (Debian's pyftpdlib, tests/support/ftpserver.py) serving rootDir with write
// access for one user, on a 127.0.0.1 port that the server picks itself and reports.
class FtpTestServer {
public:
    FtpTestServer(std::string rootDir, std::string password, std::string user = "admin");
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // Data connections of the next start move at most this many bytes a second (0: no limit).
    void setRateLimit(int bytesPerSecond) { m_rateLimit = bytesPerSecond; }
    // Only uploads move at most this many bytes a second (0: no limit).
    void setUploadRateLimit(int bytesPerSecond) { m_uploadRateLimit = bytesPerSecond; }
    // The data connections of the next start receive into a socket buffer of this size (0: the
    // system's own, which can take megabytes of an upload before the server reads any).
    void setReceiveBuffer(int bytes) { m_receiveBuffer = bytes; }
    // Every folder listing of the next start ends with a plain-file line for each of these names.
    void setExtraListing(std::vector<std::string> names) { m_extraListing = std::move(names); }
    // The next start serves a disk that takes only this many bytes of uploads in all; the
    // upload that fills it is answered with reply (452 or 552). Not with a rate limit.
    void setDiskCapacity(long long bytes, int reply)
    {
        m_diskCapacity = bytes;
        m_fullReply = reply;
    }
    // The next start serves a terminal whose data connections never come up: the passive data
    // port never takes a connection and a PORT/EPRT is answered but never connected.
    void setNoData(bool on) { m_noData = on; }
    // Every data connection of the next start stops moving after this many bytes each way and
    // stays open (-1: never).
    void setStallAfter(long long bytes) { m_stallAfter = bytes; }
    // After this many STOR commands the next PASV/EPSV is answered only once releaseFile exists
    // (-1: never held); holding() tells when the server waits.
    void setHold(int afterStores, std::string releaseFile)
    {
        m_holdAfter = afterStores;
        m_release = std::move(releaseFile);
    }
    // The next start confirms each stored or sent file (226 after STOR or RETR) this many
    // seconds late (0: at once); confirmingLate() tells when the server begins such a wait.
    void setLateConfirm(double seconds) { m_lateConfirm = seconds; }
    bool confirmingLate() const;
    // The next start greets with this text after "220" instead of pyftpdlib's own.
    void setBanner(std::string text) { m_banner = std::move(text); }
    // The next start carries out and answers each DELE this many seconds late, unless the
    // client has left by then (0: at once); deletingLate() tells when such a wait begins,
    // lateDeleteAnswered() when one has been carried out.
    void setLateDelete(double seconds) { m_lateDelete = seconds; }
    bool deletingLate() const;
    bool lateDeleteAnswered() const;
    // STOR commands the server has received since its start, in order, with their paths.
    std::vector<std::string> storesReceived() const;
    bool holding() const;
    // Whether a data connection has stopped moving (setStallAfter).
    bool stalled() const;
    // Starts the server and waits until it accepts connections.
    bool start();
    void stop();

    int port() const { return m_port; }
    pid_t pid() const { return m_process.pid(); }
    const std::string& root() const { return m_root; }
    const std::string& logFile() const { return m_log; }

private:
    std::string m_root;
    std::string m_password;
    std::string m_user;
    std::string m_log;
    ChildProcess m_process;
    int m_port = 0;
    int m_rateLimit = 0;
    int m_uploadRateLimit = 0;
    int m_receiveBuffer = 0;
    std::vector<std::string> m_extraListing;
    std::streamoff m_logStart = 0; // where the current start's lines begin in the log
    bool m_noData = false;
    long long m_stallAfter = -1;
    int m_holdAfter = -1;
    std::string m_release;
    double m_lateConfirm = 0;
    std::string m_banner;
    double m_lateDelete = 0;
    long long m_diskCapacity = -1; // -1: the real disk
    int m_fullReply = 552;
};

} // namespace testsupport
