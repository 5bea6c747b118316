// A 64 MiB screenshot fetched through ScreenManager::downLoadScreenshot (the command to the
// simulated terminal, then the FTP fetch of the picture it names into the host's folder)
// against the curl command-line tool fetching the same file from the same loopback FTP server
// in the same run. The ratio SDK / curl is printed last; the target is at least 0.9.
//
// Servers: Debian's pyftpdlib (/usr/bin/python3 -m pyftpdlib) and the terminal simulator of
// tests/support, both on 127.0.0.1.

#include "screenmanager/screenmanager.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"
#include "terminalsimulator.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t fileSize = 64u * 1024u * 1024u;
constexpr const char* suffix = "Shot#4567";
const std::string serialNumber = "SHOT-SN-00445566";

pid_t spawn(const std::vector<std::string>& argv, const std::string& output = "/dev/null")
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(
        &actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int run(const std::vector<std::string>& argv)
{
    const pid_t pid = spawn(argv);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

bool accepts(int port, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct Fixture {
    std::string dir;
    std::string password;
    int ftpPort = 0;
    pid_t ftpServer = -1;
    testsupport::TerminalSimulator sim {{"127.0.0.1", 0}};
    std::unique_ptr<TarsicRequester> requester;
    FtpClient ftp;
    std::unique_ptr<ScreenManager> screens;
    bool ready = false;
    std::string error;

    Fixture()
    {
        setenv("TARSIC_FTP_PASSWORD_SUFFIX", suffix, 1);
        char pattern[] = "/tmp/tarsic-shot-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            error = "no temporary folder";
            return;
        }
        dir = pattern;
        fs::create_directories(dir + "/ftproot/shots");
        fs::create_directories(dir + "/local");
        {
            std::mt19937_64 gen(11);
            std::ofstream out(dir + "/ftproot/shots/shot.png", std::ios::binary);
            std::vector<std::uint64_t> block(1 << 17);
            for (std::size_t done = 0; done < fileSize; done += block.size() * 8) {
                for (auto& v : block)
                    v = gen();
                out.write(reinterpret_cast<const char*>(block.data()),
                    static_cast<std::streamsize>(block.size() * 8));
            }
        }
        SpdLogger::init(dir + "/bench.log", 10, 2, LogLevel::Info, nullptr, false);
        if (!DataManager::getInstance().init(dir + "/", "bench.db")) {
            error = "the store did not open";
            return;
        }
        password = TarsicCommon().getFtpPassword(serialNumber);
        ftpPort = freePort();
        ftpServer = spawn({"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p",
                              std::to_string(ftpPort), "-u", "admin", "-P", password, "-d",
                              dir + "/ftproot", "-w"},
            dir + "/ftp.log");
        if (ftpServer < 0 || !accepts(ftpPort, 10000)) {
            error = "the FTP server did not start";
            return;
        }
        if (run({"curl", "--version"}) != 0) {
            error = "the curl command-line tool is missing";
            return;
        }
        sim.setScript([](const testsupport::SimFrame& req) {
            return testsupport::SimAnswer::reply(req, 0, R"({"path":"/shots/shot.png"})");
        });
        DataManager::getInstance().setMapValueFromSN(serialNumber,
            {{TarsicFieldName::sn, serialNumber}, {TarsicFieldName::ip, "127.0.0.1"},
                {TarsicFieldName::ftpPort, std::to_string(ftpPort)}});
        TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
        TcpHelperOptions options;
        options.heartbeatInterval = 1h;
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
        bool done = false;
        requester->request(TarsicRequestData(WHAT_CONNECT, serialNumber, ""),
            [&](unsigned short code, const char*) {
                std::lock_guard<std::mutex> lock(m);
                connected = code;
                done = true;
                cv.notify_all();
            });
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, 5s, [&] { return done; }) || connected != 65297) {
            error = "the simulated terminal did not connect";
            return;
        }
        TarsicCoreCommon::setTerminalStates(serialNumber, TCP_MODE_COMMAND, LoginedBySelf);
        ready = true;
    }

    ~Fixture()
    {
        screens.reset();
        requester.reset();
        if (ftpServer > 0) {
            kill(ftpServer, SIGTERM);
            waitpid(ftpServer, nullptr, 0);
        }
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }

    // One screenshot through the operation; its answer's code.
    unsigned short screenshot()
    {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        unsigned short result = 0xFFFF;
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
    static Fixture f;
    return f;
}

void finish(benchmark::State& state)
{
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
}

void BM_Screenshot_Sdk(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (f.screenshot() != 0 || fs::file_size(f.dir + "/local/sdk.png") != fileSize)
            state.SkipWithError("SDK screenshot failed");
    }
    finish(state);
}

void BM_Screenshot_Curl(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string url = "ftp://127.0.0.1:" + std::to_string(f.ftpPort) + "/shots/shot.png";
    for (auto _ : state) {
        if (run({"curl", "-s", "-S", "--user", "admin:" + f.password, "-o",
                f.dir + "/local/curl.png", url})
            != 0)
            state.SkipWithError("curl get failed");
    }
    finish(state);
}

#define SHOT_BENCH(fn)                                                                             \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)

SHOT_BENCH(BM_Screenshot_Sdk);
SHOT_BENCH(BM_Screenshot_Curl);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                const auto it = r.counters.find("bytes_per_second");
                if (it != r.counters.end())
                    rates[r.run_name.function_name] = it->second.value;
            }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double sdk = reporter.rates["BM_Screenshot_Sdk"];
    const double curl = reporter.rates["BM_Screenshot_Curl"];
    std::printf("\nScreenshot fetch of the SDK against the curl tool (median, 64 MiB over "
                "loopback; target >= 0.90)\n");
    if (sdk > 0 && curl > 0)
        std::printf("  screenshot: %.2f\n", sdk / curl);
    else
        std::printf("  screenshot: not measured\n");
    return 0;
}
