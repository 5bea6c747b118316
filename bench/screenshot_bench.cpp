// A 64 MiB screenshot fetched through ScreenManager::downLoadScreenshot (the command to the
// simulated terminal, then the FTP fetch of the picture it names into the host's folder)
// against the curl command-line tool fetching the same file from the same loopback FTP server
// in the same run, in alternating rounds (the median of the rounds' ratios curl time / SDK time
// is the figure; the target is at least 0.9), and each way on its own for its throughput.
//
// Servers: Debian's pyftpdlib (testsupport::FtpTestServer) and the terminal simulator of
// tests/support, both on 127.0.0.1.

#include "screenmanager/screenmanager.h"

#include "benchsupport.h"
#include "ftptestserver.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using benchsupport::runTool;

namespace {

// 67108864 bytes. The same constant sizes the served picture, checks what the SDK fetched and
// gives the byte counts, so changing it here keeps them in step; the "64 MiB" in the printed
// heading is separate text.
constexpr std::size_t fileSize = 64u * 1024u * 1024u;
constexpr const char* suffix = "Shot#4567";
const std::string serialNumber = "SHOT-SN-00445566";

// Shared by all benchmarks of this program. The constructor gives up at the first failing step,
// with the reason in error and ready still false; requester and screens may then be null, so
// benchmarks reach the fixture through readyOrSkip.
struct Fixture {
    testsupport::TempDir temp;
    std::string dir = temp.path();
    std::string password;
    int ftpPort = 0;
    std::unique_ptr<testsupport::FtpTestServer> server;
    // Port 0 lets the system choose a free port, which is read back with sim.port(). Being
    // declared before requester, the simulator is also destroyed after it.
    testsupport::TerminalSimulator sim {{"127.0.0.1", 0}};
    std::unique_ptr<TarsicRequester> requester;
    FtpClient ftp;
    std::unique_ptr<ScreenManager> screens;
    // Set as the very last step of the constructor, so true means that the store, server,
    // connection and terminal state are all in place.
    bool ready = false;
    std::string error;

    Fixture()
    {
        setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1);
        // Both folders must exist beforehand: the picture is written into the first, and curl's -o
        // option does not create the second.
        fs::create_directories(dir + "/ftproot/shots");
        fs::create_directories(dir + "/local");
        testsupport::writeRandomFile(dir + "/ftproot/shots/shot.png", fileSize, 11);
        SpdLogger::init(dir + "/bench.log", 10, 2, LogLevel::Info, nullptr, false);
        if (!DataManager::getInstance().init(dir + "/", "bench.db")) {
            error = "the store did not open";
            return;
        }
        // Kept in the fixture so that the server and curlFetch use the same value. The suffix has
        // to be in the environment before this call.
        password = TarsicCommon().getFtpPassword(serialNumber);
        server = std::make_unique<testsupport::FtpTestServer>(dir + "/ftproot", password);
        if (!server->start()) {
            error = "the FTP server did not start";
            return;
        }
        ftpPort = server->port();
        if (runTool({"curl", "--version"}) != 0) {
            error = "the curl command-line tool is missing";
            return;
        }
        // Every request gets the same answer, whatever it asks. The path is seen from the server's
        // root, so /shots/shot.png is the file written to ftproot/shots above.
        sim.setScript([](const testsupport::SimFrame& req) {
            return testsupport::SimAnswer::reply(req, 0, R"({"path":"/shots/shot.png"})");
        });
        // The port goes in as text because the map takes strings, and only after the server has
        // started, since it is not known earlier.
        DataManager::getInstance().setMapValueFromSN(serialNumber,
            {{TarsicFieldName::sn, serialNumber}, {TarsicFieldName::ip, "127.0.0.1"},
                {TarsicFieldName::ftpPort, std::to_string(ftpPort)}});
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        TcpHelperOptions options;
        // An interval far longer than the run keeps heartbeat traffic out of the measured fetches.
        options.heartbeatInterval = 1h;
        // The port is copied in when the lambda is made; the serial number is ignored, so each
        // lookup yields the simulator's address.
        options.lookup = [port = sim.port()](const std::string&) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            t.tcpPort = port;
            return t;
        };
        requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
        screens = std::make_unique<ScreenManager>(*requester, DataManager::getInstance(), ftp);
        std::mutex m;
        std::condition_variable cv;
        unsigned short connected = 0;
        // The flag covers an answer that arrives before the wait below begins: the predicate is
        // then already true and no notification is missed. It also filters out spurious wake-ups.
        bool done = false;
        requester->request(TarsicRequestData(WHAT_CONNECT, serialNumber, ""),
            [&](unsigned short code, const char*) {
                std::lock_guard<std::mutex> lock(m);
                connected = code;
                done = true;
                cv.notify_all();
            });
        std::unique_lock<std::mutex> lock(m);
        // Two failures end here alike: no answer within 5 s, and an answer other than 65297, the
        // code that counts as connected.
        if (!cv.wait_for(lock, 5s, [&] { return done; }) || connected != 65297) {
            error = "the simulated terminal did not connect";
            return;
        }
        TarsicCoreCommon::setTerminalStates(serialNumber, TCP_MODE_COMMAND, LoginedBySelf);
        ready = true;
    }

    // The screen manager was built on *requester, so it goes first; the server is stopped last,
    // when neither of them is left.
    ~Fixture()
    {
        screens.reset();
        requester.reset();
        server.reset();
    }

    // One screenshot through the operation; its answer's code.
    unsigned short screenshot()
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        // The starting value doubles as the timeout result: if no answer comes within 120 s,
        // 0xFFFF is returned, and callers accept only 0.
        unsigned short result = 0xFFFF;
        // The SDK writes sdk.png and curl writes curl.png, so neither side's file can pass for the
        // other's in the size check.
        const std::string request = nlohmann::json {{"sn", serialNumber},
            {"downLoadDirectoryPath", dir + "/local"}, {"pictureName", "sdk.png"},
            {"type", "PNG"}}.dump();
        screens->downLoadScreenshot(request, [&](unsigned short code, const char*) {
            std::lock_guard<std::mutex> lock(m);
            result = code;
            done = true;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, 120s, [&] { return done; });
        return result;
    }
};

Fixture& fixture()
{
    // Built on the first call, which is when the first benchmark runs, and shared by the later
    // ones.
    static Fixture f;
    return f;
}

void finish(benchmark::State& state)
{
    // Three iterations count as 3 * 67108864 = 201326592 bytes, the basis of the throughput
    // printed at the end.
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
}

void BM_Screenshot_Sdk(benchmark::State& state)
{
    Fixture* ready = benchsupport::readyOrSkip(state, fixture());
    if (!ready)
        return;
    Fixture& f = *ready;
    for (auto _ : state) {
        // A zero code alone is not enough; the file must also have its full length. The order
        // matters too: file_size throws when the file is missing, and it is evaluated only after a
        // successful answer.
        if (f.screenshot() != 0 || fs::file_size(f.dir + "/local/sdk.png") != fileSize)
            state.SkipWithError("SDK screenshot failed");
    }
    finish(state);
}

// The curl tool's fetch of the same picture from the same server.
bool curlFetch(Fixture& f, std::string& error)
{
    // The path is the one the simulator names in its answer, so both sides read the same file.
    const std::string url = "ftp://127.0.0.1:" + std::to_string(f.ftpPort) + "/shots/shot.png";
    if (runTool({"curl", "-s", "-S", "--user", "admin:" + f.password, "-o",
            f.dir + "/local/curl.png", url})
        == 0)
        return true;
    error = "curl get failed";
    return false;
}

void BM_Screenshot_Curl(benchmark::State& state)
{
    Fixture* ready = benchsupport::readyOrSkip(state, fixture());
    if (!ready)
        return;
    Fixture& f = *ready;
    for (auto _ : state) {
        std::string error;
        if (!curlFetch(f, error))
            state.SkipWithError("curl get failed");
    }
    finish(state);
}

void BM_ScreenshotAgainstCurl(benchmark::State& state)
{
    Fixture* ready = benchsupport::readyOrSkip(state, fixture());
    if (!ready)
        return;
    Fixture& f = *ready;
    // The empty second argument means there is nothing to reset between rounds, since fetching
    // leaves the server's folder unchanged.
    benchsupport::alternatingRounds(
        state, {},
        [&f](std::string& error) {
            if (f.screenshot() == 0 && fs::file_size(f.dir + "/local/sdk.png") == fileSize)
                return true;
            error = "SDK screenshot failed";
            return false;
        },
        [&f](std::string& error) { return curlFetch(f, error); });
}

// Real time is needed because the server and the curl process work outside the benchmark's thread.
// Each benchmark makes 3 * 5 = 15 fetches, as many iterations as the paired one below.
#define SHOT_BENCH(fn)                                                                             \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)

BENCHMARK(BM_ScreenshotAgainstCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
SHOT_BENCH(BM_Screenshot_Sdk);
SHOT_BENCH(BM_Screenshot_Curl);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::benchMain(argc, argv, [](const benchsupport::MedianReporter& r) {
        std::printf("\nScreenshot fetch of the SDK against the curl tool (64 MiB over loopback; "
                    "target >= 0.90)\n");
        // The benchmark function sets no counters itself; "ratio", "sdkSeconds" and "toolSeconds"
        // come from alternatingRounds, so the names must match the ones used there.
        const double paired = r.counter("BM_ScreenshotAgainstCurl", "ratio");
        if (paired > 0)
            std::printf("  alternating rounds: SDK %.3f s, curl %.3f s (medians), ratio %.2f\n",
                r.counter("BM_ScreenshotAgainstCurl", "sdkSeconds"),
                r.counter("BM_ScreenshotAgainstCurl", "toolSeconds"), paired);
        // These are throughputs, not times, so the ratio is SDK over curl: 900 MiB/s against 1000
        // MiB/s gives 0.90. Dividing by 1048576 turns bytes into MiB.
        const double sdk = r.bytesPerSecond("BM_Screenshot_Sdk");
        const double curl = r.bytesPerSecond("BM_Screenshot_Curl");
        if (sdk > 0 && curl > 0)
            std::printf("  blocks of their own: SDK %.1f MiB/s, curl %.1f MiB/s, ratio %.2f\n",
                sdk / 1048576.0, curl / 1048576.0, sdk / curl);
    });
}
