// Fetching and packing a terminal's logs: 2,000 log files of 102 KiB (200 MiB) in the five log
// folders of a loopback FTP server (Debian's pyftpdlib), copied by the SDK's log download and
// packed into one zip archive, against the curl tool fetching the same files over one
// connection (a config file of 2,000 URLs) and the zip tool packing them at its default level.
// The ratio baseline time / SDK time is printed last; the target is at least 0.8.

#include "logupload/logsdownloadandupload.h"
#include "logupload/tests/logtestsupport.h"

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "http/httphelper.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int filesPerFolder = 400;
constexpr std::size_t fileSize = 200u * 1024u * 1024u / 2000u; // 200 MiB in all
const std::string serialNumber = "BENCHLOG-00445566";

// Log-like text: time stamps, levels, words and numbers, so that deflate has real work.
void writeLogFile(const std::string& path, std::mt19937& gen)
{
    static const char* levels[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    static const char* words[] = {"player", "render", "page", "widget", "ftp", "network",
        "brightness", "schedule", "decoder", "frame", "sensor", "storage"};
    std::string text;
    text.reserve(fileSize + 200);
    while (text.size() < fileSize) {
        auto pick = [&gen](unsigned range) { return static_cast<unsigned>(gen() % range); };
        char line[160];
        std::snprintf(line, sizeof(line), "2026-12-%02u %02u:%02u:%02u.%03u %s %s %s id=%u v=%u\n",
            pick(28) + 1, pick(24), pick(60), pick(60), pick(1000), levels[pick(4)],
            words[pick(12)], words[pick(12)], pick(100000), static_cast<unsigned>(gen()));
        text += line;
    }
    text.resize(fileSize);
    std::ofstream(path, std::ios::binary) << text;
}

struct Fixture {
    testsupport::TempDir dir;
    std::string ftpRoot = dir.path() + "/terminal";
    std::string password;
    std::unique_ptr<logtest::LogFtpServer> server;
    std::vector<std::string> remotes; // paths below the FTP root
    HttpHelper http;
    logtest::UnusedRequester requester;
    std::unique_ptr<LogsDownloadAndUpload> module;
    bool ready = false;
    std::string error;

    Fixture()
    {
        logtest::setEnv("TARSIC_FTP_PASSWORD_SUFFIX", logtest::kFtpSuffix);
        if (!DataManager::getInstance().init(dir.path() + "/", "bench.db")) {
            error = "no store";
            return;
        }
        std::mt19937 gen(11);
        for (const auto& folder : logtest::folders()) {
            fs::create_directories(ftpRoot + "/" + folder.first);
            for (int i = 0; i < filesPerFolder; ++i) {
                const std::string remote = folder.first + "/run_" + std::to_string(i) + ".log";
                writeLogFile(ftpRoot + "/" + remote, gen);
                remotes.push_back(remote);
            }
        }
        password = logtest::ftpPassword(serialNumber);
        server = std::make_unique<logtest::LogFtpServer>(ftpRoot, password);
        if (!server->start()) {
            error = "the FTP server did not start";
            return;
        }
        logtest::storeTerminal(serialNumber, server->port());
        if (std::system("curl --version > /dev/null 2>&1") != 0
            || std::system("zip -v > /dev/null 2>&1") != 0) {
            error = "the curl or zip tool is missing";
            return;
        }
        // The curl tool's list: every file to its place below the output folder.
        std::ofstream config(dir.path() + "/curl.cfg");
        for (const std::string& remote : remotes) {
            const std::string local
                = remote.substr(std::string("sdcard/quil/tarsic_terminal/").size());
            config << "url = \"ftp://127.0.0.1:" << server->port() << "/" << remote << "\"\n"
                   << "output = \"" << dir.path() << "/curl-out/" << local << "\"\n";
        }
        module
            = std::make_unique<LogsDownloadAndUpload>(requester, DataManager::getInstance(), http);
        ready = true;
    }

    void clear(const std::string& name)
    {
        std::error_code ec;
        fs::remove_all(dir.path() + "/" + name, ec);
        fs::remove(dir.path() + "/" + name + ".zip", ec);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_LogDownloadAndPack_Sdk(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string request = nlohmann::json {{"sn", serialNumber}, {"fileName", "sdk-out"},
        {"filePath", f.dir.path()}}.dump();
    double copySeconds = 0;
    double packSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.clear("sdk-out");
        state.ResumeTiming();
        testsupport::CallbackRecorder rec;
        const auto start = std::chrono::steady_clock::now();
        f.module->downloadTerminalLog(request, rec.callback());
        if (!logtest::waitForFinal(rec, 600s) || rec.all().back().code != 65381) {
            static std::string failure;
            failure = "the SDK's log download failed: "
                + (rec.count() ? std::to_string(rec.all().back().code) + " " + rec.all().back().text
                               : std::string("no answer"));
            state.SkipWithError(failure.c_str());
            break;
        }
        // The report that the packing starts divides the two phases.
        for (const auto& answer : rec.all())
            if (answer.code == 0 && logtest::parsed(answer.text).value("status", -1) == 3) {
                copySeconds += std::chrono::duration<double>(answer.at - start).count();
                packSeconds
                    += std::chrono::duration<double>(rec.all().back().at - answer.at).count();
            }
    }
    state.counters["copySeconds"]
        = benchmark::Counter(copySeconds, benchmark::Counter::kAvgIterations);
    state.counters["packSeconds"]
        = benchmark::Counter(packSeconds, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
        * static_cast<std::int64_t>(f.remotes.size() * fileSize));
}

void BM_LogDownloadAndPack_CurlZip(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string fetch = "curl -s -S --create-dirs --user admin:" + f.password + " -K "
        + f.dir.path() + "/curl.cfg";
    const std::string pack = "cd " + f.dir.path() + " && zip -r -q curl-out.zip curl-out";
    double copySeconds = 0;
    double packSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.clear("curl-out");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (std::system(fetch.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        const auto fetched = std::chrono::steady_clock::now();
        if (std::system(pack.c_str()) != 0) {
            state.SkipWithError("zip failed");
            break;
        }
        copySeconds += std::chrono::duration<double>(fetched - start).count();
        packSeconds
            += std::chrono::duration<double>(std::chrono::steady_clock::now() - fetched).count();
    }
    state.counters["copySeconds"]
        = benchmark::Counter(copySeconds, benchmark::Counter::kAvgIterations);
    state.counters["packSeconds"]
        = benchmark::Counter(packSeconds, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
        * static_cast<std::int64_t>(f.remotes.size() * fileSize));
}

// The two run in turns, so that both see the same machine state.
BENCHMARK(BM_LogDownloadAndPack_Sdk)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_LogDownloadAndPack_CurlZip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

// Keeps the median time of each benchmark for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1000.0;
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto sdk = reporter.seconds.find("BM_LogDownloadAndPack_Sdk");
    const auto tools = reporter.seconds.find("BM_LogDownloadAndPack_CurlZip");
    if (sdk != reporter.seconds.end() && tools != reporter.seconds.end() && sdk->second > 0)
        std::printf("\nLogs of 200 MiB in 2,000 files fetched and packed (median): SDK %.2f s, "
                    "curl + zip %.2f s; ratio %.2f (target >= 0.80)\n",
            sdk->second, tools->second, tools->second / sdk->second);
    benchmark::Shutdown();
    return 0;
}
