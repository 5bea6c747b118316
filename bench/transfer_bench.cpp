// Throughput of the SDK's FTP put and get and of its HTTP download of one 256 MiB file, each
// against the curl command-line tool moving the same file to and from the same loopback server
// in the same run. A thread polls the SDK's progress every millisecond during its transfers, so
// the figures include the cost of progress reporting. The ratios SDK / curl are printed last;
// the target is at least 0.9 for each.
//
// Servers: Debian's pyftpdlib (testsupport::FtpTestServer) and the scripted HTTP server of
// tests/support/httpserver.py, both on 127.0.0.1.

#include "ftp/ftpclient.h"
#include "http/httpttools.h"
#include "tarsiccommon/tarsiccommon.h"

#include "benchsupport.h"
#include "childprocess.h"
#include "ftptestserver.h"
#include "tempdir.h"
#include "testfiles.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using benchsupport::runTool;

namespace {

// 268435456 bytes. The throughput figures and the size check after the SDK's HTTP download both
// rest on this value.
constexpr std::size_t fileSize = 256u * 1024u * 1024u;
constexpr const char* suffix = "Bench#789";
// The server's password is derived from this number and param() sends the same one, so the two
// must stay in step for the login to work.
const std::string serialNumber = "BENCH-SN-00112233";

// The servers, the file and the SDK's connected client, made once for the whole run.
struct Fixture {
    // Declared first because dir is initialised from it, and therefore destroyed last, after the
    // servers and the client that use the folder.
    testsupport::TempDir temp;
    std::string dir = temp.path();
    std::string source;
    std::string password;
    int ftpPort = 0;
    int httpPort = 0;
    std::unique_ptr<testsupport::FtpTestServer> ftpServer;
    testsupport::ChildProcess httpServer;
    std::unique_ptr<FtpClient> client;
    // Turns true only at the end of the constructor; until then the benchmarks skip themselves
    // with the text in error.
    bool ready = false;
    std::string error;

    // Prepares the files, then the servers, then checks for curl and logs in. A failure in one of
    // the last three stores a reason and returns instead of throwing, so the program still runs
    // and reports skipped benchmarks.
    Fixture()
    {
        // Set before getFtpPassword and the client's login, so that both run under the same value;
        // the 1 replaces a value already in the environment.
        setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1);
        fs::create_directories(dir + "/ftproot/bench");
        source = dir + "/source.bin";
        testsupport::writeRandomFile(source, fileSize, 7);
        fs::copy_file(source, dir + "/ftproot/bench/get.bin");
        password = TarsicCommon().getFtpPassword(serialNumber);

        ftpServer = std::make_unique<testsupport::FtpTestServer>(dir + "/ftproot", password);
        const std::string script = dir + "/script.json";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the server process starts.
        std::ofstream(script) << "{\"responses\":[{\"body_file\":\"" << source
                              << "\",\"range\":true}]}";
        const std::string serverScript = std::string(TARSIC_TEST_SUPPORT_DIR) + "/httpserver.py";
        const bool httpStarted
            = httpServer.start({testsupport::systemPython, serverScript, "--log", "/dev/null",
                                   "--script", script, "--ready", dir + "/ready"},
                dir + "/http.log");
        // Waits at most 500 x 20 ms = 10 s for the ready file, and not at all when the process did
        // not start.
        for (int i = 0; i < 500 && httpStarted && !fs::exists(dir + "/ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Without a readable number the port stays 0, which the next check takes as a failed start
        // before it tries the port.
        std::ifstream(dir + "/ready") >> httpPort;
        if (!ftpServer->start() || httpPort == 0 || !testsupport::waitForPort(httpPort, 10000)) {
            error = "the loopback servers did not start";
            return;
        }
        // Must be set before the first param() or ftpUrl() call, since both build on it.
        ftpPort = ftpServer->port();
        if (runTool({"curl", "--version"}) != 0) {
            error = "the curl command-line tool is missing";
            return;
        }
        client = std::make_unique<FtpClient>();
        // Empty paths, as this only logs in; each transfer passes its own. The login is done here,
        // outside the timed loops.
        if (client->connect(param("", "")) != 0) {
            error = "the SDK could not log in";
            return;
        }
        ready = true;
    }

    // The client goes first, while the server it is connected to is still running.
    ~Fixture()
    {
        client.reset();
        ftpServer.reset();
        httpServer.stop();
    }

    ns::FtpParam param(const std::string& remote, const std::string& local) const
    {
        ns::FtpParam p;
        p.hostIp = "127.0.0.1";
        p.port = ftpPort;
        p.username = "admin";
        p.sn = serialNumber;
        p.remotePath = remote;
        p.localPath = local;
        return p;
    }

    std::string ftpUrl(const std::string& path) const
    {
        return "ftp://127.0.0.1:" + std::to_string(ftpPort) + path;
    }
};

Fixture& fixture()
{
    // Built on the first call, which comes from a benchmark body, so merely listing the benchmarks
    // starts no servers. Later calls share the same object until the program exits.
    static Fixture f;
    return f;
}

// Polls a progress getter every millisecond while a transfer runs, as a host's progress bar
// would, only much more often.
class Poller {
public:
    // The getter is copied into the thread's lambda, so it stays valid for as long as the thread
    // polls.
    explicit Poller(std::function<ns::Progress()> get)
        : m_thread([this, get] {
            while (m_run) {
                // Keeps the compiler from dropping a call whose result is not used.
                benchmark::DoNotOptimize(get());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    ~Poller()
    {
        // Cleared before the join, or the loop would never end. The join can last for the rest of
        // one sleep and one getter call.
        m_run = false;
        m_thread.join();
    }

private:
    // Must stay declared before m_thread: members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> m_run {true};
    std::thread m_thread;
};

bool skipIfNotReady(benchmark::State& state)
{
    // Called ahead of each timed loop, so the first benchmark to run pays for the setup outside
    // its measurement.
    if (!fixture().ready) {
        state.SkipWithError(fixture().error.c_str());
        return true;
    }
    return false;
}

void finish(benchmark::State& state)
{
    // Three iterations make 805306368 bytes. The 64-bit casts matter because eight files already
    // exceed a 32-bit signed int.
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
}

void BM_FtpPut_Sdk(benchmark::State& state)
{
    if (skipIfNotReady(state))
        return;
    Fixture& f = fixture();
    for (auto _ : state) {
        // Starts as a failure, so a put that returns without having called its callback is not
        // counted as a success.
        unsigned short code = 1;
        {
            // The inner block ends the polling thread before the result is checked; its join still
            // falls within the timed iteration.
            Poller poll([&f] { return f.client->getUploadProgress(); });
            f.client->put(f.param("/bench/put-sdk.bin", f.source),
                [&code](unsigned short c, const char*) { code = c; });
        }
        if (code != 0)
            state.SkipWithError("SDK put failed");
    }
    finish(state);
}

void BM_FtpPut_Curl(benchmark::State& state)
{
    if (skipIfNotReady(state))
        return;
    Fixture& f = fixture();
    for (auto _ : state) {
        // Each iteration starts a new process, so curl's start-up and login are part of its time,
        // while the SDK reuses the fixture's connection. -s with -S hides the progress meter but
        // keeps error messages.
        if (runTool({"curl", "-s", "-S", "--ftp-create-dirs", "--user", "admin:" + f.password, "-T",
                f.source, f.ftpUrl("/bench/put-curl.bin")})
            != 0)
            state.SkipWithError("curl put failed");
    }
    finish(state);
}

void BM_FtpGet_Sdk(benchmark::State& state)
{
    if (skipIfNotReady(state))
        return;
    Fixture& f = fixture();
    const std::string target = f.dir + "/get-sdk.bin";
    for (auto _ : state) {
        unsigned short code = 1;
        {
            // As in the put, the poller lives exactly as long as the transfer, here reading the
            // download getter.
            Poller poll([&f] { return f.client->getDownloadProgress(); });
            f.client->get(f.param("/bench/get.bin", target),
                [&code](unsigned short c, const char*) { code = c; });
        }
        if (code != 0)
            state.SkipWithError("SDK get failed");
    }
    finish(state);
}

void BM_FtpGet_Curl(benchmark::State& state)
{
    if (skipIfNotReady(state))
        return;
    Fixture& f = fixture();
    const std::string target = f.dir + "/get-curl.bin";
    for (auto _ : state) {
        if (runTool({"curl", "-s", "-S", "--user", "admin:" + f.password, "-o", target,
                f.ftpUrl("/bench/get.bin")})
            != 0)
            state.SkipWithError("curl get failed");
    }
    finish(state);
}

void BM_HttpGet_Sdk(benchmark::State& state)
{
    if (skipIfNotReady(state))
        return;
    Fixture& f = fixture();
    const std::string target = f.dir + "/http-sdk.bin";
    const std::string url = "http://127.0.0.1:" + std::to_string(f.httpPort) + "/file.bin";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target); // a whole download each time, not a resume
        state.ResumeTiming();
        TarsicError code;
        {
            // The getter is called without a client object, so unlike the FTP pollers this one
            // captures nothing.
            Poller poll([] { return httptTools::getDownloadProgress(); });
            code = httptTools::HttpGet(url, target);
        }
        // A zero code with a short file also counts as a failure. The size is read only after a
        // zero code, since file_size throws when the file is missing.
        if (code != 0 || fs::file_size(target) != fileSize)
            state.SkipWithError("SDK download failed");
    }
    finish(state);
}

void BM_HttpGet_Curl(benchmark::State& state)
{
    if (skipIfNotReady(state))
        return;
    Fixture& f = fixture();
    const std::string target = f.dir + "/http-curl.bin";
    const std::string url = "http://127.0.0.1:" + std::to_string(f.httpPort) + "/file.bin";
    for (auto _ : state) {
        state.PauseTiming();
        // Removed untimed here too, so that both ways start without a target file.
        fs::remove(target);
        state.ResumeTiming();
        if (runTool({"curl", "-s", "-S", "-o", target, url}) != 0)
            state.SkipWithError("curl download failed");
    }
    finish(state);
}

// Each pair runs side by side, several rounds, so that both see the same machine state.
#define TRANSFER_BENCH(fn)                                                                         \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)

// Each benchmark moves the file 3 x 3 = 9 times, and the summary uses the median of the three
// repetitions. Real time is needed because curl works in another process, whose CPU time this
// thread does not see. Registration order is run order, which keeps the pairs adjacent.
TRANSFER_BENCH(BM_FtpPut_Sdk);
TRANSFER_BENCH(BM_FtpPut_Curl);
TRANSFER_BENCH(BM_FtpGet_Sdk);
TRANSFER_BENCH(BM_FtpGet_Curl);
TRANSFER_BENCH(BM_HttpGet_Sdk);
TRANSFER_BENCH(BM_HttpGet_Curl);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::benchMain(argc, argv, [](const benchsupport::MedianReporter& r) {
        // The second and third entries must match the function names exactly, as the reporter
        // looks figures up by them.
        const char* pairs[][3] = {{"FTP put", "BM_FtpPut_Sdk", "BM_FtpPut_Curl"},
            {"FTP get", "BM_FtpGet_Sdk", "BM_FtpGet_Curl"},
            {"HTTP download", "BM_HttpGet_Sdk", "BM_HttpGet_Curl"}};
        std::printf("\nThroughput of the SDK against the curl tool (median, 256 MiB over "
                    "loopback; target >= 0.90)\n");
        for (const auto& p : pairs) {
            const double sdk = r.bytesPerSecond(p[1]);
            const double curl = r.bytesPerSecond(p[2]);
            // A benchmark that was filtered out or failed has no stored rate and reads as 0; this
            // also keeps the ratio from dividing by zero.
            if (sdk <= 0 || curl <= 0) {
                std::printf("  %-14s not measured\n", p[0]);
                continue;
            }
            // 1048576 bytes are one MiB. 900 MiB/s against 1000 MiB/s prints 0.90, just on the
            // target; higher means a faster SDK.
            std::printf("  %-14s SDK %8.1f MiB/s   curl %8.1f MiB/s   ratio %.2f\n", p[0],
                sdk / 1048576.0, curl / 1048576.0, sdk / curl);
        }
    });
}
