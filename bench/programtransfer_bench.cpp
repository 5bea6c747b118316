// A program transfer with 1 GiB of media in 20 files (program folder written by the program
// editor, terminal simulator answering 30/3/9 and 30/3/13, pyftpdlib as the terminal's storage)
// against the curl command-line tool uploading the same 20 files one after the other, over one
// connection, to the same server in the same run; and the repeat transfer with every media file
// already on the server. Printed last: SDK / curl throughput (target at least 0.90) and the
// repeat's time as a share of the first transfer's (target under 5%).
//
// The media digests are in the store's cache before the timing starts, as they are after the
// program editor has written the program folder.

#include "benchsupport.h"
#include "callbackrecorder.h"
#include "ftptestserver.h"
#include "tempdir.h"
#include "terminalsimulator.h"
#include "testfiles.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "programeditor/programeditor.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

using benchsupport::runTool;

namespace {

constexpr int mediaCount = 20;
// Integer division drops the remainder: 1073741824 / 20 gives 53687091 bytes per file, so the 20
// files together hold 1073741820 bytes, 4 short of 1 GiB.
constexpr std::size_t mediaBytes = (1u << 30) / mediaCount;
const std::string serialNumber = "BENCH-TRANSFER-0001";

// The result lies outside the fixture's TempDir when /dev/shm is usable, so ~Fixture has to remove
// it itself. The fallback path is only a name at this point; the constructor creates the folder.
std::string memoryFolder(const testsupport::TempDir& fallback)
{
    // mkdtemp replaces the six X characters in this buffer, so the string must be writable, and it
    // holds the real folder name once the call succeeds. On failure mkdtemp returns null and the
    // fallback is taken.
    std::string pattern = "/dev/shm/tarsic-bench-ftp-XXXXXX";
    if (fs::is_directory("/dev/shm") && ::mkdtemp(pattern.data()))
        return pattern;
    return fallback.file("ftp");
}

// Shared by all benchmarks of this program. The constructor stops at the first step that fails and
// leaves a text in error, so later members may still be null; code that uses the fixture must go
// through skip() first. The order of declaration matters for dir, ftpRoot and mediaDir, because
// the later ones are initialised from dir.
struct Fixture {
    testsupport::TempDir dir;
    // The server's folder in memory where the machine has it, so that both sides measure the
    // transfer rather than the disk's write-back of the gigabyte the other side just wrote.
    std::string ftpRoot = memoryFolder(dir);
    std::string mediaDir = dir.file("media");
    std::vector<std::string> media;
    std::string programPath;
    // Built once in the constructor and sent unchanged by every transfer(), so first and repeat
    // transfers ask for exactly the same thing.
    std::string request;
    std::unique_ptr<testsupport::FtpTestServer> server;
    std::unique_ptr<testsupport::TerminalSimulator> sim;
    FtpClient ftp;
    std::unique_ptr<TarsicRequester> requester;
    std::unique_ptr<ProgramEditor> editor;
    // Empty means the fixture is usable; otherwise it is the message each benchmark is skipped
    // with.
    std::string error;

    // Set before the getFtpPassword calls below and in curlUpload, so that the server and the curl
    // tool work with the same password.
    Fixture()
    {
        ::setenv("TARSIC_FTP_PASSWORD_SUFFIX", "Bench#123", 1);
        SpdLogger::init(dir.file("bench.log"), 10, 2, LogLevel::Warn, nullptr, false);
        if (!DataManager::getInstance().init(dir.path() + "/", "tarsiccore.db")) {
            error = "no store";
            return;
        }
        DataManager& store = DataManager::getInstance();
        // Needed for the fallback folder, which does not exist yet; it does nothing when mkdtemp
        // has already made the folder.
        fs::create_directories(ftpRoot);
        fs::create_directories(mediaDir);
        server = std::make_unique<testsupport::FtpTestServer>(
            ftpRoot, TarsicCommon().getFtpPassword(serialNumber));
        if (!server->start()) {
            error = "the FTP server did not start";
            return;
        }
        // The server must have started before this, because its port is read from the running
        // object and stored under the serial number.
        store.setStringWithSN(serialNumber, TarsicFieldName::ip, "127.0.0.1");
        store.setIntWithSN(serialNumber, TarsicFieldName::ftpPort, server->port());
        sim = std::make_unique<testsupport::TerminalSimulator>(
            testsupport::TerminalSimulator::Options {"127.0.0.1", 0, true, false, 1});
        // Only 30/9 gets a real answer: permission, the target folders, and 1LL << 40 bytes (1
        // TiB) of free space, far above the 1 GiB sent. Every other request, 30/13 among them, is
        // answered with code 0 and an empty object.
        sim->setScript([](const testsupport::SimFrame& req) {
            if (req.what == 30 && req.requestAction() == 9)
                return testsupport::SimAnswer::reply(req, 0,
                    json {{"canTranster", true}, {"uploadMediaUrl", "sdcard/media"},
                        {"appliedInfos", {{"uploadUrl", "sdcard/program/p1"}}},
                        {"directoryInfos",
                            {{{"directoryUrl", "sdcard/media"}, {"availableSize", 1LL << 40}}}}}
                        .dump());
            return testsupport::SimAnswer::reply(req, 0, "{}");
        });
        TcpHelperOptions options;
        // Heartbeats keep the connection through the curl runs.
        options.heartbeatInterval = 1s;
        // The port is copied into the lambda when it is made, and the serial number argument is
        // ignored, so each lookup leads to the simulator.
        options.lookup = [port = sim->port()](const std::string&) {
            StoredTerminal t;
            t.ip = "127.0.0.1";
            t.tcpPort = port;
            return t;
        };
        requester = std::make_unique<TarsicRequester>(std::make_unique<TcpHelper>(options));
        testsupport::CallbackRecorder connect;
        // The connection is answered through the callback, so the constructor waits up to 3 s.
        // Code 65297 is the answer that counts as connected here; any other code, or none in time,
        // ends the setup.
        requester->request(TarsicRequestData(WHAT_CONNECT, serialNumber, ""), connect.callback());
        if (!connect.waitFor(1, 3s) || connect.at(0).code != 65297) {
            error = "no connection to the simulator";
            return;
        }
        TarsicCoreCommon::setTerminalStates(serialNumber, TCP_MODE_COMMAND, LoginedBySelf);
        editor = std::make_unique<ProgramEditor>(*requester, store, ftp);
        LayoutTemplates::setSystemTplInfo(store, LayoutTemplates::defaultDocument());
        testsupport::CallbackRecorder created;
        editor->createProgram(
            json {{"name", "bench"}, {"width", 1920}, {"height", 1080}, {"tplID", 0},
                {"winInfo",
                    {{"width", 1}, {"height", 1}, {"left", 0}, {"top", 0}, {"zindex", 1},
                        {"index", 0}}}}
                .dump(),
            created.callback());
        // There is no wait before this check, so createProgram must have answered by the time it
        // returns; a later answer would be seen as a count of 0 and reported as "no program". The
        // same holds for makeProgram below.
        if (created.count() != 1 || created.at(0).code != 0) {
            error = "no program";
            return;
        }
        const auto id = json::parse(created.at(0).text)["onSuccess"]["programID"].get<int>();
        testsupport::CallbackRecorder made;
        editor->makeProgram(
            json {{"outPutPath", dir.file("out")}, {"programID", id}, {"mediasPath", json::array()}}
                .dump(),
            made.callback());
        if (made.count() != 1 || made.at(0).code != 0) {
            error = "no program folder";
            return;
        }
        // The folder name is put together from the output path and the id: id 7 gives
        // out/program7. It has to match what makeProgram wrote, since the transfer request points
        // to it.
        programPath = dir.file("out") + "/program" + std::to_string(id);
        json medias = json::object();
        TarsicCommon common;
        for (int i = 0; i < mediaCount; ++i) {
            const std::string path = mediaDir + "/clip" + std::to_string(i) + ".mp4";
            // The last argument runs from 11 to 30, a different one for each clip, so that the
            // clips are not all generated from the same value.
            testsupport::writeRandomFile(path, mediaBytes, static_cast<unsigned>(i + 11));
            common.getFileMD5(path); // cached, as after the program folder is written
            media.push_back(path);
            medias[path] = "";
        }
        testsupport::writeRandomFile(dir.file("icon.png"), 20000, 3);
        request = json {{"sn", serialNumber}, {"programName", "bench"},
            {"iconPath", dir.file("icon.png")}, {"iconName", "icon.png"},
            {"sendProgramFilePaths", {{"programPath", programPath}, {"mediasPath", medias}}}}
                      .dump();
        // Checked last, yet a missing tool sets the shared error and so skips the SDK benchmarks
        // too, not just those that run curl.
        if (runTool({"curl", "--version"}) != 0)
            error = "the curl command-line tool is missing";
    }

    // The editor was built on *requester and goes first, then the requester, and the server before
    // its folder is deleted. The log and port files sit beside ftpRoot rather than in it, so
    // remove_all does not reach them. The error_code overloads keep a failed removal from throwing
    // out of the destructor.
    ~Fixture()
    {
        editor.reset();
        requester.reset();
        server.reset();
        std::error_code ec;
        fs::remove_all(ftpRoot, ec);
        fs::remove(ftpRoot + ".ftpserver.log", ec);
        fs::remove(ftpRoot + ".ftpport", ec);
    }

    // One transfer to its final answer; false unless it ends with 0.
    bool transfer()
    {
        testsupport::CallbackRecorder rec;
        editor->startTransferProgram(request, rec.callback());
        // Code 65362 is treated as an intermediate answer and anything else as the final one. With
        // answers 65362, 65362, 0 the loop passes n = 1 and 2 and returns true at n = 3. waitFor
        // counts from 1 while at() counts from 0. The 600 s limit applies to each answer, not to
        // the whole transfer, and running out of it returns false.
        for (std::size_t n = 1; rec.waitFor(n, 600s); ++n)
            if (rec.at(n - 1).code != 65362)
                return rec.at(n - 1).code == 0;
        return false;
    }

    // Without this a first transfer would find the media of the round before and be measured as a
    // repeat. It also drops curl's copies, so the gigabytes do not pile up in memory. Folders that
    // do not exist are no error.
    void clearServer()
    {
        std::error_code ec;
        fs::remove_all(ftpRoot + "/sdcard", ec);
        fs::remove_all(ftpRoot + "/curl", ec);
    }
};

Fixture& fixture()
{
    // A function-local static is built on the first call, so the costly setup runs when the first
    // benchmark starts, and later benchmarks reuse the same object.
    static Fixture f;
    return f;
}

// Returns true when the caller must return at once, because the benchmark has already been marked
// as skipped.
bool skip(benchmark::State& state)
{
    if (!fixture().error.empty()) {
        state.SkipWithError(fixture().error.c_str());
        return true;
    }
    return false;
}

void bytes(benchmark::State& state)
{
    // Counts media only, not the icon or the program folder. Two iterations give 2 * 53687091 * 20
    // = 2147483640 bytes, which is why the product is formed in 64 bits.
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(mediaBytes) * mediaCount);
}

void BM_ProgramTransfer_First(benchmark::State& state)
{
    if (skip(state))
        return;
    Fixture& f = fixture();
    for (auto _ : state) {
        // Deleting a gigabyte of files takes time of its own, so it is kept out of the measured
        // span.
        state.PauseTiming();
        f.clearServer();
        state.ResumeTiming();
        if (!f.transfer())
            state.SkipWithError("the transfer failed");
    }
    bytes(state);
}

void BM_ProgramTransfer_Repeat(benchmark::State& state)
{
    if (skip(state))
        return;
    Fixture& f = fixture();
    // This untimed transfer puts the media on the server, so the benchmark does not depend on what
    // ran before it. The loop must not call clearServer, or it would measure first transfers
    // again.
    if (!f.transfer()) {
        state.SkipWithError("the first transfer failed");
        return;
    }
    for (auto _ : state)
        if (!f.transfer())
            state.SkipWithError("the transfer failed");
}

// The curl tool uploading the same 20 files one after the other over one connection.
bool curlUpload(Fixture& f, std::string& error)
{
    // The braces are curl's own list syntax: {a/clip0.mp4,a/clip1.mp4} makes a single run upload
    // the files in turn. A comma goes before each path but the first.
    std::string files = "{";
    for (std::size_t i = 0; i < f.media.size(); ++i)
        files += (i ? "," : "") + f.media[i];
    files += "}";
    // The trailing slash makes curl append each local file name. The curl folder is gone after
    // clearServer, hence --ftp-create-dirs below.
    const std::string url = "ftp://127.0.0.1:" + std::to_string(f.server->port()) + "/curl/";
    if (runTool({"curl", "-s", "-S", "--ftp-create-dirs", "--user",
            "admin:" + TarsicCommon().getFtpPassword(serialNumber), "-T", files, url})
        == 0)
        return true;
    error = "curl failed";
    return false;
}

void BM_CurlOneAfterTheOther(benchmark::State& state)
{
    if (skip(state))
        return;
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.clearServer();
        state.ResumeTiming();
        std::string error;
        if (!curlUpload(f, error))
            state.SkipWithError("curl failed");
    }
    bytes(state);
}

// The transfer and curl in alternating rounds, so that both see the same load on a shared
// machine; the median of the rounds' ratios (curl time / transfer time) is the figure.
void BM_TransferAgainstCurlPaired(benchmark::State& state)
{
    if (skip(state))
        return;
    Fixture& f = fixture();
    // clearServer is passed along because uploads leave files behind that would change the next
    // round. Both sides report failure by returning false with a text in error.
    benchsupport::alternatingRounds(
        state, [&f] { f.clearServer(); },
        [&f](std::string& error) {
            if (f.transfer())
                return true;
            error = "the transfer failed";
            return false;
        },
        [&f](std::string& error) { return curlUpload(f, error); });
}
// Real time is used because the work is done largely outside the benchmark's own thread, in the
// FTP server and the curl process, where its CPU time would not show it.
BENCHMARK(BM_TransferAgainstCurlPaired)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Two iterations in each of three repetitions make six runs per benchmark; the reporter's medians
// are taken over the repetitions.
#define PROGRAM_BENCH(fn)                                                                          \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3)

PROGRAM_BENCH(BM_ProgramTransfer_First);
PROGRAM_BENCH(BM_CurlOneAfterTheOther);
PROGRAM_BENCH(BM_ProgramTransfer_Repeat);

} // namespace

int main(int argc, char** argv)
{
    // Both sides move the same bytes, so the throughput ratio is the inverse ratio of the times:
    // curl 9 s against SDK 10 s gives 0.90. The checks for values above zero guard the divisions
    // and leave out lines that have no result.
    return benchsupport::benchMain(argc, argv, [](const benchsupport::MedianReporter& r) {
        const double first = r.seconds("BM_ProgramTransfer_First");
        const double curl = r.seconds("BM_CurlOneAfterTheOther");
        const double repeat = r.seconds("BM_ProgramTransfer_Repeat");
        if (first > 0 && curl > 0)
            std::printf("\nProgram transfer of 1 GiB in %d files against curl -T (median): SDK "
                        "%.2f s, curl %.2f s, throughput ratio %.2f (target >= 0.90)\n",
                mediaCount, first, curl, curl / first);
        // The share is in percent: a repeat of 0.4 s after a first transfer of 10 s prints 4.0%,
        // within the target.
        if (first > 0 && repeat > 0)
            std::printf("Repeat transfer with every media file present: %.3f s, %.1f%% of the "
                        "first (target < 5%%)\n",
                repeat, 100.0 * repeat / first);
        const double paired = r.counter("BM_TransferAgainstCurlPaired", "ratio");
        if (paired > 0)
            std::printf("Paired rounds (transfer and curl in alternation): median throughput "
                        "ratio %.2f (target >= 0.90)\n",
                paired);
    });
}
