// The FTP client against terminals that stall (data connections that never come up, a server
// that stops after half a file, or never confirms a stored file) and against stops that land
// between transfers. The bounds are small settings of the test (environment overrides).
#include "ftp/ftpclient.h"

#include "callbackrecorder.h"
#include "ftpservertest.h"
#include "ftptestserver.h"
#include "testfiles.h"
#include "waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* suffix = "Tq7#xZ!2k";
const std::string serialNumber = "TS-0042-BOUNDS01";
const std::string password = std::string("BOUNDS01") + suffix;

constexpr auto connectBound = 1000ms;
constexpr auto acceptBound = 1000ms; // below the stall bound, which also covers the wait
constexpr auto stallBound = 1500ms;
constexpr auto slack = testsupport::SmallFtpBounds::slack;

using Clock = std::chrono::steady_clock;

class FtpClientBoundsTest : public testsupport::FtpServerTest {
protected:
    FtpClientBoundsTest()
        : FtpServerTest(serialNumber, password)
    {
    }
    static void SetUpTestSuite()
    {
        setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1);
        setenv("TARSIC_FTP_CONNECT_TIMEOUT_MS", std::to_string(connectBound.count()).c_str(), 1);
        setenv("TARSIC_FTP_ACCEPT_TIMEOUT_MS", std::to_string(acceptBound.count()).c_str(), 1);
        setenv("TARSIC_FTP_STALL_TIMEOUT_MS", std::to_string(stallBound.count()).c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        unsetenv("TARSIC_FTP_CONNECT_TIMEOUT_MS");
        unsetenv("TARSIC_FTP_ACCEPT_TIMEOUT_MS");
        unsetenv("TARSIC_FTP_STALL_TIMEOUT_MS");
    }

    // A server on the same folder with the knobs of one case.
    void restart(bool noData, long long stallAfter)
    {
        m_server = std::make_unique<testsupport::FtpTestServer>(root(), m_password);
        m_server->setNoData(noData);
        m_server->setStallAfter(stallAfter);
        ASSERT_TRUE(m_server->start()) << "pyftpdlib did not start";
    }
};

struct Timed {
    testsupport::RecordedAnswer answer;
    std::size_t answers = 0;
    Clock::duration took {};
};

// Runs a blocking transfer and times it. With a stalling server the time counts from the moment
// that server stops moving bytes: what a slow build takes to move the first half is not the
// bound's.
template <typename Transfer>
Timed timed(Transfer transfer, const testsupport::FtpTestServer* stallingServer = nullptr)
{
    testsupport::CallbackRecorder rec;
    auto start = Clock::now();
    Clock::time_point end;
    std::atomic<bool> ended {false};
    std::thread run([&] {
        transfer(rec.callback());
        end = Clock::now();
        ended = true;
    });
    if (stallingServer) {
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return stallingServer->stalled() || ended; }, 30s));
        EXPECT_TRUE(stallingServer->stalled())
            << "the transfer ended before the server stalled: "
            << (rec.count() ? rec.at(0).text : std::string("no answer"));
        start = Clock::now();
    }
    run.join();
    Timed t;
    t.took = end - start;
    t.answers = rec.count();
    if (rec.count())
        t.answer = rec.at(0);
    return t;
}

} // namespace

// Every kind of stall ends the transfer within its bound with libcurl's code, one answer, and
// no file under the download's name.
TEST_F(FtpClientBoundsTest, StalledTransfersEndWithinTheirBound)
{
    const std::size_t big = 32u << 20; // more than the socket buffers take
    testsupport::writeRandomFile(local() + "/big.bin", big, 1);
    testsupport::writeRandomFile(local() + "/small.bin", 4000, 2);
    testsupport::writeRandomFile(root() + "/remote.bin", big, 3);
    const struct {
        const char* name;
        bool noData;
        long long stallAfter;
        bool upload;
        const char* localFile;
        unsigned short code;
        Clock::duration bound;
    } rows[] = {
        // The log-in probe lists the log-in folder: its data connection fails it first.
        {"no data connection, download", true, -1, false, "fetched.bin", 2048, connectBound},
        // Passive mode times out, then active mode waits for the server's connection.
        {"no data connection, upload", true, -1, true, "big.bin", 2032, connectBound + acceptBound},
        // Bytes moved in passive mode: no active attempt after the stall.
        {"half a file, download", false, big / 2, false, "fetched.bin", 2048, stallBound},
        {"half a file, upload", false, big / 2, true, "big.bin", 2048, stallBound},
        // The whole file leaves, the server never confirms it.
        {"no confirmation of an upload", false, 4000, true, "small.bin", 2048, stallBound},
    };
    // A stall is the stall bound's alone: the commands before the data get a roomy bound, which
    // a loaded machine's server may need. The suite's bound comes back for the next test.
    struct CommandBound {
        void use(std::chrono::milliseconds bound) const
        {
            setenv("TARSIC_FTP_CONNECT_TIMEOUT_MS", std::to_string(bound.count()).c_str(), 1);
        }
        ~CommandBound() { use(connectBound); }
    } commandBound;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        commandBound.use(row.noData ? connectBound : 10000ms);
        ASSERT_NO_FATAL_FAILURE(restart(row.noData, row.stallAfter));
        FtpClient client;
        const auto start = Clock::now();
        const int connected = client.connect(param("", ""));
        if (row.noData) {
            EXPECT_EQ(connected, 28);
            EXPECT_LT(Clock::now() - start, connectBound + slack);
        } else {
            ASSERT_EQ(connected, 0);
        }
        const std::string localPath = local() + "/" + row.localFile;
        const Timed t = timed(
            [&](auto callback) {
                if (row.upload)
                    client.put(param("/up.bin", localPath), callback);
                else
                    client.get(param("/remote.bin", localPath), callback);
            },
            row.stallAfter >= 0 ? m_server.get() : nullptr);
        EXPECT_EQ(t.answers, 1u);
        EXPECT_EQ(t.answer.code, row.code) << t.answer.text;
        EXPECT_FALSE(t.answer.text.empty());
        EXPECT_LT(t.took, row.bound + slack)
            << std::chrono::duration_cast<std::chrono::milliseconds>(t.took).count() << " ms";
        if (!row.upload) {
            EXPECT_FALSE(fs::exists(localPath));
            EXPECT_TRUE(testsupport::sideFilesBelow(local()).empty());
        }
    }
}

// A stop holds for its run: a transfer that begins after it is refused without reaching the
// server, a stop during the passive attempt makes no active attempt, and the next log-in
// starts a new run.
TEST_F(FtpClientBoundsTest, AStopHoldsUntilTheNextLogIn)
{
    const std::string source = local() + "/file.bin";
    testsupport::writeRandomFile(source, 100000, 4);
    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    client.terminatePut();
    for (int i = 0; i < 2; ++i) {
        const Timed put = timed([&](auto cb) { client.put(param("/a.bin", source), cb); });
        EXPECT_EQ(put.answer.code, 2062);
        EXPECT_EQ(put.answers, 1u);
        const Timed get
            = timed([&](auto cb) { client.get(param("/a.bin", local() + "/back.bin"), cb); });
        EXPECT_EQ(get.answer.code, 2062);
    }
    EXPECT_TRUE(m_server->storesReceived().empty());
    EXPECT_FALSE(fs::exists(root() + "/a.bin"));
    EXPECT_FALSE(fs::exists(local() + "/back.bin"));

    ASSERT_EQ(client.connect(param("", "")), 0);
    const Timed again = timed([&](auto cb) { client.put(param("/a.bin", source), cb); });
    EXPECT_EQ(again.answer.code, 0) << again.answer.text;
    EXPECT_EQ(m_server->storesReceived().size(), 1u);

    // The passive attempt hangs on a data connection that never comes up; a stop during it
    // ends the put without the active attempt (which would wait the accept bound).
    ASSERT_NO_FATAL_FAILURE(restart(true, -1));
    FtpClient stalled;
    EXPECT_EQ(stalled.connect(param("", "")), 28);
    std::thread stopper([&] {
        // Meant to land while the passive attempt waits; wherever it lands, the put ends
        // within the connect bound.
        std::this_thread::sleep_for(300ms);
        stalled.terminatePut();
    });
    const Timed stopped = timed([&](auto cb) { stalled.put(param("/b.bin", source), cb); });
    stopper.join();
    EXPECT_EQ(stopped.answer.code, 2062) << stopped.answer.text;
    EXPECT_LT(stopped.took, connectBound + slack);
}

// A stop for good that lands before a log-in (between its owner's stop check and the connect)
// is not forgotten by it: every later log-in and transfer fails at once as stopped.
TEST_F(FtpClientBoundsTest, AStopForGoodHoldsAcrossLogIns)
{
    const std::string source = local() + "/file.bin";
    testsupport::writeRandomFile(source, 1000, 4);
    FtpClient client;
    ASSERT_EQ(client.connect(param("", "")), 0);
    client.stopForGood();
    for (int i = 0; i < 2; ++i) {
        const auto start = Clock::now();
        EXPECT_EQ(client.connect(param("", "")), 42); // libcurl's aborted by callback
        const Timed put = timed([&](auto cb) { client.put(param("/a.bin", source), cb); });
        EXPECT_EQ(put.answer.code, 2062);
        EXPECT_EQ(put.answers, 1u);
        EXPECT_LT(Clock::now() - start, connectBound);
    }
    EXPECT_TRUE(m_server->storesReceived().empty());
}
