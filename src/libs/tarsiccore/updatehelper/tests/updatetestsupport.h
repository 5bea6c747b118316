#pragma once

// What the update tests share: a terminal of two simulated channels (the verification and the
// install command answered as a terminal answers them) with a real FTP server of its own, slowed
// down so that an upload lasts long enough to act during it; the package archives; and the
// waits on an update's answers.

#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "filehelper/filehelper.h"
#include "ftptestserver.h"
#include "requester/itarsicrequester.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "updatehelper/updatehelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace updatetest {

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

inline constexpr const char* kDescription
    = R"({"version":"2.3.4","totalSize":"100","description":"d",
    "packetType":"APP","executionType":"IMMEDIATELY","createdDate":"2026-01-01",
    "packages":[{"type":"APP","version":"2.3.4","name":"player","identifier":"com.x",
    "size":100,"startupAfterInstalled":true,"isUpgradeAppAfterOS":"false",
    "supportedProducts":["T1"],"supportedPlatforms":["android"]}]})";

inline std::string uniqueSn()
{
    static std::atomic<int> n {0};
    return "UPD-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// The terminal's FTP server with its uploads limited to bytesPerSecond, so a test can act during
// an upload, and able to stall (paused) or die (killed) in the middle of one.
class SlowFtpServer : public testsupport::FtpTestServer {
public:
    SlowFtpServer(std::string root, std::string password, long bytesPerSecond,
        std::string user = "supervisor")
        : FtpTestServer(root, std::move(password), std::move(user))
    {
        std::filesystem::create_directories(root);
        setUploadRateLimit(static_cast<int>(bytesPerSecond));
        // So that the kernel does not take megabytes in the server's stead: the bytes counted as
        // sent are then about the bytes the server read.
        setReceiveBuffer(64 * 1024);
    }

    // Pauses and resumes the server process: a paused server reads nothing, so the upload stalls.
    void pause(bool paused) { ::kill(pid(), paused ? SIGSTOP : SIGCONT); }
    void kill()
    {
        if (pid() > 0)
            ::kill(pid(), SIGKILL);
        stop();
    }
};

// A package: the description entry (when given) and a payload of the given size.
inline void makePackage(
    const std::string& path, const std::string* description, std::size_t payload)
{
    const std::string folder = path + ".content";
    std::filesystem::create_directories(folder);
    if (description) {
        std::ofstream(folder + "/package_description.json") << *description;
    }
    testsupport::writeRandomFile(folder + "/payload.bin", payload, 11);
    ASSERT_TRUE(FileHelper::compressFile(folder, path));
}

inline bool isProgress(const RecordedAnswer& a)
{
    return a.code == ERR_UPDATEPACKAGE_UPLOADING || a.code == ERR_UPDATEPACKAGE_UPLOAD_FINISHED;
}

// The answers that end an update: an update gives one.
inline std::size_t finalAnswers(const CallbackRecorder& rec)
{
    const std::vector<RecordedAnswer> all = rec.all();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [](const RecordedAnswer& a) { return !isProgress(a); }));
}

// Waits for the answer that ends an update (the first that is no progress report).
inline bool waitForEnd(const CallbackRecorder& rec, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        for (const RecordedAnswer& a : rec.all())
            if (!isProgress(a))
                return true;
        rec.waitFor(rec.count() + 1, 50ms);
    }
    return false;
}

// Waits for the first upload report with status 1 and bytes sent (bytes moving). The report of
// the first poll has status 1 too, but may come before a byte has moved; a stall from then on
// is never judged, as the stall check starts only once some bytes have moved.
inline bool waitForUploading(const CallbackRecorder& rec, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        for (const RecordedAnswer& a : rec.all()) {
            if (a.code != ERR_UPDATEPACKAGE_UPLOADING)
                continue;
            const nlohmann::json report = nlohmann::json::parse(a.text);
            if (report["status"] == 1 && report["bytesSent"] > 0)
                return true;
        }
        rec.waitFor(rec.count() + 1, 50ms);
    }
    return false;
}

struct Terminal {
    std::string sn = uniqueSn();
    TerminalSimulator channel0 {{"127.0.0.1", 0}};
    TerminalSimulator channel1 {{"127.0.0.1", 0}};
    std::unique_ptr<SlowFtpServer> ftp;
};

// The verification is answered "ok", every other command with the install's start.
inline SimAnswer terminalAnswer(const SimFrame& req)
{
    if (req.what == WHAT_UPDATE && req.requestAction() == 19)
        return SimAnswer::reply(req, 0, R"({"verify":"ok"})");
    return SimAnswer::reply(req, 0, R"({"install":"started"})");
}

// A terminal with its FTP server below folder (the password of the given suffix), known to the
// store: its address, product, firmware ("" stores none), FTP port and both channels' ports.
inline std::unique_ptr<Terminal> makeTerminal(const std::string& folder, const std::string& suffix,
    const std::string& firmware, long rate, const std::string& product = "T1")
{
    const bool kaplor = product == "Kaplor";
    auto t = std::make_unique<Terminal>();
    t->ftp = std::make_unique<SlowFtpServer>(folder + "/ftp-" + t->sn,
        testsupport::terminalFtpPassword(t->sn, suffix), rate, kaplor ? "admin" : "supervisor");
    EXPECT_TRUE(t->ftp->start());
    t->channel0.setScript(terminalAnswer);
    t->channel1.setScript(terminalAnswer);
    DataManager::getInstance().setMapValueFromSN(t->sn,
        {{TarsicFieldName::sn, t->sn}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::productName, product}, {TarsicFieldName::firmwareInfo, firmware},
            {TarsicFieldName::tcpPort, std::to_string(t->channel0.port())},
            {TarsicFieldName::syssetTcpPort, std::to_string(t->channel1.port())},
            {kaplor ? TarsicFieldName::ftpPort : TarsicFieldName::syssetFtpPort,
                std::to_string(t->ftp->port())}});
    return t;
}

// Connects the requester to the terminal on both channels and logs it in there.
inline void logIn(ITarsicRequester& requester, const Terminal& t)
{
    for (EnTerminalTcpMode mode : {TCP_MODE_COMMAND, TCP_MODE_SYSSET}) {
        CallbackRecorder connect;
        TarsicRequestData record(WHAT_CONNECT, t.sn, "");
        record.tcpMode = mode;
        requester.request(record, connect.callback());
        EXPECT_TRUE(connect.waitFor(1, 3s));
        TarsicCoreCommon::setTerminalStates(t.sn, mode, LoginedBySelf);
    }
}

inline std::string updateRequest(const Terminal& t, const std::string& path)
{
    return nlohmann::json {{"sn", t.sn}, {"filePath", path}}.dump();
}

// The package reports of one update: every one counts this package alone, rises, and the last
// report of the upload says the whole of it went.
inline void expectOwnProgress(const CallbackRecorder& rec, std::int64_t size)
{
    std::int64_t last = 0;
    bool whole = false;
    for (const RecordedAnswer& a : rec.all()) {
        if (a.code != ERR_UPDATEPACKAGE_UPLOADING)
            continue;
        const nlohmann::json report = nlohmann::json::parse(a.text);
        EXPECT_EQ(report["bytesTotal"], size) << a.text;
        const std::int64_t sent = report["bytesSent"];
        EXPECT_LE(sent, size) << a.text;
        EXPECT_GE(sent, last) << a.text;
        last = sent;
        whole = report["status"] == 2 && sent == size;
    }
    EXPECT_TRUE(whole) << "the last report counts the whole package";
}

// An update that ended as if it had been alone: reports, then the install's reply, and the
// package whole on the terminal.
inline void expectInstalled(const CallbackRecorder& rec, const Terminal& t, const std::string& path)
{
    const std::vector<RecordedAnswer> all = rec.all();
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        EXPECT_TRUE(isProgress(all[i])) << all[i].code << " " << all[i].text;
    EXPECT_EQ(all.back().code, 0) << all.back().text;
    EXPECT_EQ(all.back().text, R"({"install":"started"})");
    EXPECT_EQ(testsupport::md5OfFile(
                  t.ftp->root() + "/" + std::filesystem::path(path).filename().string()),
        testsupport::md5OfFile(path));
    expectOwnProgress(rec, FileHelper::getFileSize(path));
}

// The install commands (12/8) the terminal got for a package.
inline std::size_t installsOf(const Terminal& t, const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    std::size_t n = 0;
    for (const TerminalSimulator* channel : {&t.channel0, &t.channel1})
        for (const SimFrame& f : channel->requests())
            n += f.requestAction() == 8 && f.payload.find(name) != std::string::npos ? 1 : 0;
    return n;
}

// Whether the terminal's FTP server got a STOR for a package.
inline bool stored(const Terminal& t, const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    for (const std::string& s : t.ftp->storesReceived())
        if (s.find(name) != std::string::npos)
            return true;
    return false;
}

} // namespace updatetest
