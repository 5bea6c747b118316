// Fetching and packing a terminal's logs: 2,000 log files of 102 KiB (200 MiB) in the five log
// folders of a loopback FTP server (Debian's pyftpdlib), copied by the SDK's log download and
// packed into one zip archive, against the curl tool fetching the same files over one
// connection (a config file of 2,000 URLs) and the zip tool packing them.
//
// Measured so that the figure holds on a shared machine: both ways in alternating rounds
// (the SDK first in even rounds, the tools in odd ones) against the same server and files,
// every output in the same folder on the same disk, and the same compression (QuaZip's
// default deflate level, Z_DEFAULT_COMPRESSION = 6, as zip's default -6). The median of the
// rounds' ratios (tools' time / SDK time) is the figure; the target is at least 0.8. Beside
// it, the two halves on their own in alternating rounds: the fetch (the SDK's FTP client over
// one log-in, as the log download uses it, against curl) and the packing (LogArchive against
// zip), and each way's phases, so that a shortfall shows where it lies.

#include "logupload/logarchive.h"
#include "logupload/logsdownloadandupload.h"
#include "logupload/tests/logtestsupport.h"

#include "benchsupport.h"
#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "tempdir.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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
        if (benchsupport::runTool({"curl", "--version"}) != 0
            || benchsupport::runTool({"zip", "-v"}) != 0) {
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

// Seconds of each phase, one entry a round.
struct Phases {
    std::vector<double> sdkCopy; // from the request to the report that the packing starts
    std::vector<double> sdkPackTail; // from that report to the final one
    std::vector<double> curl;
    std::vector<double> zip;
};
Phases g_phases;

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The SDK's log download with packing, to its final report.
bool sdkDownloadAndPack(Fixture& f, std::string& error)
{
    f.clear("sdk-out");
    const std::string request = nlohmann::json {{"sn", serialNumber}, {"fileName", "sdk-out"},
        {"filePath", f.dir.path()}}.dump();
    testsupport::CallbackRecorder rec;
    const auto start = std::chrono::steady_clock::now();
    f.module->downloadTerminalLog(request, rec.callback());
    if (!logtest::waitForFinal(rec, 600s) || rec.all().back().code != 65381) {
        error = "the SDK's log download failed: "
            + (rec.count() ? std::to_string(rec.all().back().code) + " " + rec.all().back().text
                           : std::string("no answer"));
        return false;
    }
    // The report that the packing starts divides the two phases.
    for (const auto& answer : rec.all())
        if (answer.code == 0 && logtest::parsed(answer.text).value("status", -1) == 3) {
            g_phases.sdkCopy.push_back(std::chrono::duration<double>(answer.at - start).count());
            g_phases.sdkPackTail.push_back(
                std::chrono::duration<double>(rec.all().back().at - answer.at).count());
        }
    return true;
}

bool curlFetch(Fixture& f, std::string& error)
{
    f.clear("curl-out");
    const auto start = std::chrono::steady_clock::now();
    if (benchsupport::runTool({"curl", "-s", "-S", "--create-dirs", "--user", "admin:" + f.password,
            "-K", f.dir.path() + "/curl.cfg"})
        != 0) {
        error = "curl failed";
        return false;
    }
    g_phases.curl.push_back(since(start));
    return true;
}

bool zipPack(Fixture& f, std::string& error)
{
    std::error_code ec;
    fs::remove(f.dir.path() + "/curl-out.zip", ec);
    const auto start = std::chrono::steady_clock::now();
    if (benchsupport::runTool({"zip", "-r", "-q", "curl-out.zip", "curl-out"}, f.dir.path()) != 0) {
        error = "zip failed";
        return false;
    }
    g_phases.zip.push_back(since(start));
    return true;
}

// The whole task: the SDK's log download against curl, then zip.
void BM_LogsAgainstCurlAndZip(benchmark::State& state)
{
    Fixture* ready = benchsupport::readyOrSkip(state, fixture());
    if (!ready)
        return;
    Fixture& f = *ready;
    benchsupport::alternatingRounds(
        state, {}, [&f](std::string& error) { return sdkDownloadAndPack(f, error); },
        [&f](std::string& error) { return curlFetch(f, error) && zipPack(f, error); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
        * static_cast<std::int64_t>(f.remotes.size() * fileSize));
}

// The fetch alone: the SDK's FTP client, one log-in for all files as the log download holds
// it, against curl.
void BM_FetchAgainstCurl(benchmark::State& state)
{
    Fixture* ready = benchsupport::readyOrSkip(state, fixture());
    if (!ready)
        return;
    Fixture& f = *ready;
    benchsupport::alternatingRounds(
        state, {},
        [&f](std::string& error) {
            f.clear("client-out");
            const std::string out = f.dir.path() + "/client-out/";
            for (const auto& folder : logtest::folders())
                fs::create_directories(out + folder.second);
            FtpClient client;
            ns::FtpParam param;
            param.hostIp = "127.0.0.1";
            param.port = f.server->port();
            param.username = "admin";
            param.sn = serialNumber;
            if (client.connect(param) != 0) {
                error = "the SDK's FTP client could not log in";
                return false;
            }
            const std::size_t skip = std::string("sdcard/quil/tarsic_terminal/").size();
            unsigned short code = 0;
            for (const std::string& remote : f.remotes) {
                param.remotePath = "/" + remote;
                param.localPath = out + remote.substr(skip);
                client.get(param, [&code](unsigned short c, const char*) { code = c; });
                if (code != 0) {
                    error = "the SDK's fetch failed: " + std::to_string(code);
                    return false;
                }
            }
            client.closeFtp();
            return true;
        },
        [&f](std::string& error) { return curlFetch(f, error); });
}

// The packing alone, of the files curl fetched: LogArchive against zip.
void BM_PackAgainstZip(benchmark::State& state)
{
    Fixture* ready = benchsupport::readyOrSkip(state, fixture());
    if (!ready)
        return;
    Fixture& f = *ready;
    std::string error;
    if (!curlFetch(f, error)) {
        state.SkipWithError("curl failed");
        return;
    }
    benchsupport::alternatingRounds(
        state, {},
        [&f](std::string& why) {
            std::int64_t size = 0;
            return LogArchive::pack(
                       f.dir.path() + "/curl-out", f.dir.path() + "/pack-sdk.zip", {}, size, why)
                == ERR_SUCCESS;
        },
        [&f](std::string& why) { return zipPack(f, why); });
}

BENCHMARK(BM_LogsAgainstCurlAndZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FetchAgainstCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PackAgainstZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::benchMain(argc, argv, [](const benchsupport::MedianReporter& r) {
        using benchsupport::median;
        const char* rows[][2] = {{"download and pack", "BM_LogsAgainstCurlAndZip"},
            {"fetch only", "BM_FetchAgainstCurl"}, {"pack only", "BM_PackAgainstZip"}};
        std::printf("\nLogs of 200 MiB in 2,000 files, alternating rounds (medians; tool "
                    "time / SDK time, target >= 0.80 for the whole)\n");
        for (const auto& row : rows) {
            const double ratio = r.counter(row[1], "ratio");
            if (ratio <= 0) {
                std::printf("  %-18s not measured\n", row[0]);
                continue;
            }
            std::printf("  %-18s SDK %7.2f s   tools %7.2f s   ratio %.2f\n", row[0],
                r.counter(row[1], "sdkSeconds"), r.counter(row[1], "toolSeconds"), ratio);
        }
        std::printf("  phases (medians of every round): SDK copy %.2f s + packing after the "
                    "copy %.2f s; curl %.2f s, zip %.2f s\n",
            median(g_phases.sdkCopy), median(g_phases.sdkPackTail), median(g_phases.curl),
            median(g_phases.zip));
    });
}
