// The FTP client's waits and what it tells its callers: a terminal that confirms a file late,
// bounds set to their largest values, the progress counters around the log-in probe, whether a
// put began writing the remote file, and a proxy of the host's environment, which FTP to the
// terminal never uses.
#include "ftp/ftpclient.h"

#include "callbackrecorder.h"
#include "ftpservertest.h"
#include "ftptestserver.h"
#include "testfiles.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* suffix = "Tq7#xZ!2k";
const std::string serialNumber = "TS-0042-WAITS001";
const std::string password = std::string("WAITS001") + suffix;

using Clock = std::chrono::steady_clock;

class FtpClientWaitTest : public testsupport::FtpServerTest {
protected:
    FtpClientWaitTest()
        : FtpServerTest(serialNumber, password)
    {
    }
    static void SetUpTestSuite() { setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1); }

    // A server on the same folder, set up by configure before it starts.
    void restart(const std::function<void(testsupport::FtpTestServer&)>& configure,
        const std::string& serverPassword = "")
    {
        m_server = std::make_unique<testsupport::FtpTestServer>(
            root(), serverPassword.empty() ? m_password : serverPassword);
        if (configure)
            configure(*m_server);
        ASSERT_TRUE(m_server->start()) << "pyftpdlib did not start";
    }
};

// Sets environment variables for one scope and puts back what stood there.
class EnvironmentScope {
public:
    EnvironmentScope() = default;
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;
    ~EnvironmentScope()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
    void set(const std::string& name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A loopback TCP port that only counts the connections made to it (a proxy that is never to be
// used).
class CountingListener {
public:
    CountingListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_socket, 16) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            while (!m_end) {
                pollfd p {m_socket, POLLIN, 0};
                if (::poll(&p, 1, 50) == 1) {
                    const int connection = ::accept(m_socket, nullptr, nullptr);
                    if (connection >= 0) {
                        ++m_connections;
                        ::close(connection);
                    }
                }
            }
        });
    }
    ~CountingListener()
    {
        m_end = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    CountingListener(const CountingListener&) = delete;
    CountingListener& operator=(const CountingListener&) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_connections {0};
    std::atomic<bool> m_end {false};
    std::thread m_thread;
};

} // namespace

// The reply that confirms a whole file may come after the command bound: the transfer waits for
// it up to the stall bound and succeeds with the file whole; one that comes later ends the
// transfer with 2048 once, within the stall bound.
TEST_F(FtpClientWaitTest, AConfirmationIsAwaitedUpToTheStallBound)
{
    const auto bounds = testsupport::SmallFtpBounds::forLateConfirmations();
    const std::string source = local() + "/source.bin";
    testsupport::writeRandomFile(source, 200000, 11);
    testsupport::writeRandomFile(root() + "/remote.bin", 200000, 12);
    for (const testsupport::FtpLateConfirmCase& row : bounds.lateConfirmCases()) {
        for (const bool upload : {true, false}) {
            SCOPED_TRACE(row.name + (upload ? ", put" : ", get"));
            ASSERT_NO_FATAL_FAILURE(
                restart([&](auto& server) { server.setLateConfirm(row.delaySeconds); }));
            fs::remove(root() + "/up.bin");
            const std::string fetched = local() + "/fetched.bin";
            fs::remove(fetched);
            FtpClient client;
            ASSERT_EQ(client.connect(param("", "")), 0);
            testsupport::CallbackRecorder rec;
            Clock::time_point end;
            std::thread run([&] {
                if (upload)
                    client.put(param("/up.bin", source), rec.callback());
                else
                    client.get(param("/remote.bin", fetched), rec.callback());
                end = Clock::now();
            });
            const bool late
                = testsupport::waitUntil([&] { return m_server->confirmingLate(); }, 30s);
            const auto start = Clock::now();
            run.join();
            ASSERT_TRUE(late) << "the server never held a confirmation back: "
                              << testsupport::readWholeFile(m_server->logFile());
            ASSERT_EQ(rec.count(), 1u);
            if (row.succeeds) {
                EXPECT_EQ(rec.at(0).code, 0) << rec.at(0).text;
                const std::string whole = upload ? root() + "/up.bin" : fetched;
                const std::string original = upload ? source : root() + "/remote.bin";
                EXPECT_EQ(testsupport::md5OfFile(whole), testsupport::md5OfFile(original));
            } else {
                EXPECT_EQ(rec.at(0).code, 2048) << rec.at(0).text;
                EXPECT_LT(end - start, row.bound + testsupport::SmallFtpBounds::slack)
                    << std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count()
                    << " ms";
                EXPECT_TRUE(upload || !fs::exists(fetched));
            }
        }
    }
}

// Each bound at its maximum, past it, or as large as a setting goes (a user's way to switch a
// check off) lets transfers run: none stalls at its first progress step.
TEST_F(FtpClientWaitTest, BoundsAtAndPastTheirMaximumLetTransfersRun)
{
    const std::string source = local() + "/source.bin";
    testsupport::writeRandomFile(source, 300000, 13);
    const long long values[]
        = {FtpClient::maxTimeoutMs, FtpClient::maxTimeoutMs + 1, LLONG_MAX / 1000, LLONG_MAX};
    for (const long long value : values) {
        SCOPED_TRACE(value);
        EnvironmentScope environment;
        for (const char* name : {"TARSIC_FTP_CONNECT_TIMEOUT_MS", "TARSIC_FTP_ACCEPT_TIMEOUT_MS",
                 "TARSIC_FTP_STALL_TIMEOUT_MS"})
            environment.set(name, std::to_string(value));
        FtpClient client;
        ASSERT_EQ(client.connect(param("", "")), 0);
        testsupport::CallbackRecorder put;
        client.put(param("/big/up.bin", source), put.callback());
        ASSERT_EQ(put.count(), 1u);
        EXPECT_EQ(put.at(0).code, 0) << put.at(0).text;
        testsupport::CallbackRecorder get;
        const std::string back = local() + "/back.bin";
        client.get(param("/big/up.bin", back), get.callback());
        ASSERT_EQ(get.count(), 1u);
        EXPECT_EQ(get.at(0).code, 0) << get.at(0).text;
        EXPECT_EQ(testsupport::md5OfFile(back), testsupport::md5OfFile(source));
        EXPECT_EQ(client.getFileLists(param("big", local())).fileInfos.size(), 1u);
        fs::remove(back);
    }
}

// The log-in probe lists the log-in folder; its bytes are no transfer's progress, so a report
// between the log-in and the first transfer never exceeds that transfer's total.
TEST_F(FtpClientWaitTest, TheLogInProbeIsNoTransfersProgress)
{
    for (int i = 0; i < 40; ++i)
        testsupport::writeRandomFile(
            root() + "/listed-file-with-a-long-name-" + std::to_string(i) + ".bin", 10, i);
    testsupport::writeRandomFile(root() + "/small.bin", 100, 14);
    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    for (const ns::Progress& p : {client.getDownloadProgress(), client.getUploadProgress()}) {
        EXPECT_EQ(p.m_curBytes, 0);
        EXPECT_EQ(p.m_totalBytes, 0);
    }
    testsupport::CallbackRecorder rec;
    client.get(param("/small.bin", local() + "/small.bin"), rec.callback());
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.at(0).code, 0) << rec.at(0).text;
    const ns::Progress after = client.getDownloadProgress();
    EXPECT_EQ(after.m_curBytes, 100);
    EXPECT_LE(after.m_curBytes, after.m_totalBytes);
}

// A put began writing the remote file when the server accepted its STOR or bytes moved; a put
// that failed before leaves the file that stood under the name as it was.
TEST_F(FtpClientWaitTest, APutTellsWhetherItBeganWriting)
{
    const testsupport::SmallFtpBounds bounds;
    const std::size_t size = 32u << 20; // more than the socket buffers take
    const std::string source = local() + "/source.bin";
    testsupport::writeRandomFile(source, size, 15);
    const std::string before = local() + "/before.bin";
    testsupport::writeRandomFile(before, 5000, 16);
    const struct {
        const char* name;
        bool noData;
        long long stallAfter;
        bool refusedLogIn;
        bool stopFirst; // after a whole put of another file
        bool folderUnderTheName; // the STOR is refused
        unsigned short code;
        bool beganWriting;
    } rows[] = {
        {"a whole put", false, -1, false, false, false, 0, true},
        {"a stop before the STOR", false, -1, false, true, false, 2062, false},
        // This server answers a wrong password seconds late, past the test's bounds.
        {"a refused log-in", false, -1, true, false, false, 2048, false},
        {"a STOR the server refuses", false, -1, false, false, true, 2045, false},
        {"a stall after half the file", false, static_cast<long long>(size / 2), false, false,
            false, 2048, true},
        // Passive mode finds no data connection; active mode sends the STOR, which this server
        // accepts (opening the file) before its data connection fails to come.
        {"no data connection", true, -1, false, false, false, 2032, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(restart(
            [&](auto& server) {
                server.setNoData(row.noData);
                server.setStallAfter(row.stallAfter);
            },
            row.refusedLogIn ? "another password" : ""));
        const std::string target = root() + "/up.bin";
        fs::remove_all(target);
        if (row.folderUnderTheName)
            fs::create_directories(target);
        else
            fs::copy_file(before, target);
        FtpClient client;
        client.connect(param("", ""));
        if (row.stopFirst) {
            testsupport::CallbackRecorder first;
            client.put(param("/other.bin", before), first.callback());
            ASSERT_EQ(first.count(), 1u);
            ASSERT_EQ(first.at(0).code, 0);
            ASSERT_TRUE(client.lastPutBeganWriting());
            client.terminatePut();
        }
        const std::size_t storesBefore = m_server->storesReceived().size();
        testsupport::CallbackRecorder rec;
        client.put(param("/up.bin", source), rec.callback());
        ASSERT_EQ(rec.count(), 1u);
        EXPECT_EQ(rec.at(0).code, row.code) << rec.at(0).text;
        EXPECT_EQ(client.lastPutBeganWriting(), row.beganWriting);
        if (!row.beganWriting && !row.folderUnderTheName) {
            EXPECT_EQ(testsupport::md5OfFile(target), testsupport::md5OfFile(before));
        }
        if (row.stopFirst || row.refusedLogIn) {
            EXPECT_EQ(m_server->storesReceived().size(), storesBefore) << "no STOR went out";
        }
        if (row.folderUnderTheName) {
            EXPECT_TRUE(fs::is_directory(target));
        }
        client.closeFtp();
    }
}

// FTP to a terminal goes straight to it, whatever proxy the host's environment names: the
// proxy receives nothing and every kind of transfer succeeds.
TEST_F(FtpClientWaitTest, TransfersIgnoreTheEnvironmentsProxy)
{
    CountingListener proxy;
    ASSERT_NE(proxy.port(), 0);
    EnvironmentScope environment;
    const std::string address = "http://127.0.0.1:" + std::to_string(proxy.port());
    for (const char* name : {"ALL_PROXY", "all_proxy", "ftp_proxy", "FTP_PROXY"})
        environment.set(name, address);
    for (const char* name : {"NO_PROXY", "no_proxy"})
        environment.set(name, std::nullopt);
    const std::string source = local() + "/source.bin";
    testsupport::writeRandomFile(source, 100000, 17);
    testsupport::writeRandomFile(root() + "/remote.bin", 100000, 18);

    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    testsupport::CallbackRecorder get;
    client.get(param("/remote.bin", local() + "/fetched.bin"), get.callback());
    ASSERT_EQ(get.count(), 1u);
    EXPECT_EQ(get.at(0).code, 0) << get.at(0).text;
    EXPECT_EQ(testsupport::md5OfFile(local() + "/fetched.bin"),
        testsupport::md5OfFile(root() + "/remote.bin"));
    testsupport::CallbackRecorder put;
    client.put(param("/up.bin", source), put.callback());
    ASSERT_EQ(put.count(), 1u);
    EXPECT_EQ(put.at(0).code, 0) << put.at(0).text;
    EXPECT_EQ(client.getFileLists(param("", local())).fileInfos.size(), 2u);
    client.closeFtp();
    EXPECT_EQ(proxy.connections(), 0);
}
