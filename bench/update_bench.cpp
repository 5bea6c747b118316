// The update module's package upload against the curl command-line tool: one 512 MiB package
// sent to the same loopback FTP server (Debian's pyftpdlib) by an extra-app update of
// UpdateHelper (upload thread, progress thread polling the client, install command to the
// terminal simulator) and by `curl -T`. Target: SDK / curl >= 0.9.
//
// And the package digest: the first update of a package hashes it, a later update of the same
// package (same path, size and modification time) takes the digest kept by the module. Target:
// the second costs under 5% of the first.

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "ftptestserver.h"
#include "http/httphelper.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "updatehelper/packagecontents.h"
#include "updatehelper/updatehelper.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t kPackageSize = 512u * 1024u * 1024u;
constexpr const char* kSuffix = "Bench#456";
const std::string kSn = "BENCH-UPD-12345678";

std::string password()
{
    return kSn.substr(kSn.size() - 8) + kSuffix;
}

struct Setup {
    Setup()
    {
        setenv("TARSIC_FTP_PASSWORD_SUFFIX", kSuffix, 1);
        SpdLogger::init(dir.file("bench.log"), 10, 2, LogLevel::Warn, nullptr, false);
        DataManager::getInstance().init(dir.path() + "/", "tarsiccore.db");
        package = dir.file("bench.tupak");
        testsupport::writeRandomFile(package, kPackageSize, 5);
        root = dir.path() + "/ftproot";
        std::system(("mkdir -p " + root).c_str());
        ftp = std::make_unique<testsupport::FtpTestServer>(root, password(), "supervisor");
        ok = ftp->start();
        sim.setScript([](const testsupport::SimFrame& req) {
            return testsupport::SimAnswer::reply(req, 0, R"({"install":"started"})");
        });
        TcpHelperOptions options;
        // No heartbeat, and no idle close either: the simulator sends nothing between two
        // updates, and the digest and the curl rounds take longer than the idle bound.
        options.heartbeatInterval = 1h;
        options.idleTimeoutMs = 3600 * 1000;
        options.lookup = [this](const std::string&) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            t.tcpPort = sim.port();
            t.syssetTcpPort = sim.port();
            return t;
        };
        requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
        helper = std::make_unique<UpdateHelper>(
            *requester, DataManager::getInstance(), ftpClient, http);
        DataManager::getInstance().setMapValueFromSN(kSn,
            {{TarsicFieldName::sn, kSn}, {TarsicFieldName::ip, "127.0.0.1"},
                {TarsicFieldName::syssetFtpPort, std::to_string(ftp->port())}});
        // The connect callback also hears the connection's later events: what it touches lives
        // as long as it does.
        struct Connected {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
        };
        auto connected = std::make_shared<Connected>();
        TarsicRequestData connect(WHAT_CONNECT, kSn, "");
        connect.tcpMode = TCP_MODE_SYSSET;
        requester->request(connect, [connected](unsigned short, const char*) {
            std::lock_guard<std::mutex> lock(connected->m);
            connected->done = true;
            connected->cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(connected->m);
        connected->cv.wait_for(lock, 5s, [&] { return connected->done; });
        TarsicCoreCommon::setTerminalStates(kSn, TCP_MODE_SYSSET, LoginedBySelf);
        TarsicCoreCommon::setTerminalStates(kSn, TCP_MODE_COMMAND, LoginedBySelf);
    }

    testsupport::TempDir dir;
    std::string package;
    std::string root;
    std::unique_ptr<testsupport::FtpTestServer> ftp;
    bool ok = false;
    testsupport::TerminalSimulator sim {{"127.0.0.1", 0}};
    FtpClient ftpClient;
    HttpHelper http;
    std::unique_ptr<TarsicRequester> requester;
    std::unique_ptr<UpdateHelper> helper;
};

Setup& setup()
{
    static Setup* s = new Setup(); // lives to the end of the program
    return *s;
}

// One extra-app update of the package, to its final answer; false when it did not succeed.
bool updateOnce(Setup& s)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    unsigned short result = 0xFFFF;
    const std::string request = nlohmann::json {{"sn", kSn}, {"packageName", "bench"},
        {"apkFile", s.package},
        {"startAfterInstall",
            false}}.dump();
    s.helper->update3rdApp(request, [&](unsigned short code, const char*) {
        if (code == ERR_UPDATEPACKAGE_UPLOADING || code == ERR_UPDATEPACKAGE_UPLOAD_FINISHED)
            return;
        std::lock_guard<std::mutex> lock(m);
        result = code;
        done = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, 600s, [&] { return done; });
    return done && result == 0;
}

void BM_PackageUpload_Sdk(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("pyftpdlib did not start");
        return;
    }
    s.helper->packageContents().digest(s.package); // the digest is not what is measured here
    for (auto _ : state) {
        if (!updateOnce(s)) {
            state.SkipWithError("the update failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPackageSize);
}

void BM_PackageUpload_Curl(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("pyftpdlib did not start");
        return;
    }
    const std::string url = "ftp://127.0.0.1:" + std::to_string(s.ftp->port()) + "/curl.tupak";
    const std::string command
        = "curl -s -S -T " + s.package + " -u supervisor:'" + password() + "' " + url;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPackageSize);
}

// The first update of a package: a module that has not seen it hashes the whole file.
void BM_PackageDigest_First(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        PackageContents fresh;
        benchmark::DoNotOptimize(fresh.digest(s.package));
    }
}

// A later update of the same package: the kept digest.
void BM_PackageDigest_Again(benchmark::State& state)
{
    Setup& s = setup();
    PackageContents contents;
    contents.digest(s.package);
    for (auto _ : state)
        benchmark::DoNotOptimize(contents.digest(s.package));
}

BENCHMARK(BM_PackageUpload_Sdk)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(3);
BENCHMARK(BM_PackageUpload_Curl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(3);
BENCHMARK(BM_PackageDigest_First)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(3);
BENCHMARK(BM_PackageDigest_Again)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

// Keeps the median time of each benchmark for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // The SDK and curl runs alternate, so that both see the same state of a shared machine.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    std::printf("\nMedians (512 MiB package over loopback)\n");
    if (t.count("BM_PackageUpload_Sdk") && t.count("BM_PackageUpload_Curl"))
        std::printf("  upload: SDK %.0f ms, curl -T %.0f ms, throughput ratio SDK/curl %.2f "
                    "(target >= 0.90)\n",
            t["BM_PackageUpload_Sdk"], t["BM_PackageUpload_Curl"],
            t["BM_PackageUpload_Curl"] / t["BM_PackageUpload_Sdk"]);
    if (t.count("BM_PackageDigest_First") && t.count("BM_PackageDigest_Again"))
        std::printf("  digest: first update %.1f ms, later update %.4f ms, ratio %.5f "
                    "(target < 0.05)\n",
            t["BM_PackageDigest_First"], t["BM_PackageDigest_Again"],
            t["BM_PackageDigest_Again"] / t["BM_PackageDigest_First"]);
    benchmark::Shutdown();
    return 0;
}
