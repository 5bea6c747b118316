#pragma once

// What the log tests share: the terminal's FTP server (FtpTestServer with a slow
// mode and injected listing lines), the five-folder fixture tree of a terminal's logs, and a
// requester that the log module never uses.

#include "callbackrecorder.h"
#include "childprocess.h"
#include "datamanager/datamanager.h"
#include "exporttarsiccoreasync.h"
#include "ftptestserver.h"
#include "records/engine/jsonhelpers.h"
#include "requester/itarsicrequester.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tempdir.h"
#include "testfiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace logtest {

using namespace std::chrono_literals;

// The suffix of the terminals' FTP passwords in these tests.
inline constexpr const char* kFtpSuffix = "Tst-9pass";

class UnusedRequester : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback callback) override
    {
        ADD_FAILURE() << "the log module sent a terminal command";
        if (callback)
            callback(1, "unexpected");
    }
};

inline void setEnv(const char* name, const std::string& value)
{
    ::setenv(name, value.c_str(), 1);
}

// The root of the SDK that the export tests share, initialised once with the tests' FTP suffix
// and a probe host on loopback.
inline const std::string& sdkRoot()
{
    static testsupport::TempDir dir;
    static const std::string root = [] {
        setEnv("TARSIC_FTP_PASSWORD_SUFFIX", kFtpSuffix);
        setEnv("TARSIC_INTERNET_PROBE_HOST", "localhost");
        const std::string r = dir.path() + "/sdk";
        EXPECT_EQ(zlInit(r.c_str(), "credentials"), 0);
        return r;
    }();
    return root;
}

inline bool exists(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

inline bool makeFolders(const std::string& path)
{
    std::string sofar;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            sofar = path.substr(0, i);
            ::mkdir(sofar.c_str(), 0755);
        }
    }
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The terminal's FTP server, serving root: slowed to about rate bytes a second when rate is
// given, its listings ending with a plain-file line for each extra name (a hostile terminal).
class LogFtpServer : public testsupport::FtpTestServer {
public:
    LogFtpServer(
        std::string root, std::string password, int rate = 0, std::vector<std::string> extra = {})
        : FtpTestServer(std::move(root), std::move(password))
    {
        setRateLimit(rate);
        setExtraListing(std::move(extra));
    }
};

// The terminal's log folders below the FTP root.
inline const std::vector<std::pair<std::string, std::string>>& folders()
{
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"sdcard/quil/tarsic_terminal/running_log", "running_log"},
        {"sdcard/quil/tarsic_terminal/play_log", "play_log"},
        {"sdcard/quil/tarsic_terminal/logs", "logs"},
        {"sdcard/quil/tarsic_terminal/logs/4Gchecklog", "logs/4Gchecklog"},
        {"sdcard/quil/tarsic_terminal/logs/updatelog", "logs/updatelog"},
    };
    return list;
}

// Writes the fixture: per folder `perFolder` files of `size` bytes (size 0: varied small
// sizes). Returns local relative path (as in the download folder) -> content.
inline std::map<std::string, std::string> writeFixture(
    const std::string& root, int perFolder, std::size_t size = 0, unsigned seed = 1)
{
    std::map<std::string, std::string> expected;
    for (std::size_t f = 0; f < folders().size(); ++f) {
        const std::string remote = root + "/" + folders()[f].first;
        makeFolders(remote);
        for (int i = 0; i < perFolder; ++i) {
            const std::string name = "log_" + std::to_string(f) + "_" + std::to_string(i) + ".txt";
            const std::size_t bytes = size ? size : 100 + 37 * i + 911 * f;
            testsupport::writeRandomFile(remote + "/" + name, bytes, seed * 1000 + f * 100 + i);
            expected[folders()[f].second + "/" + name]
                = testsupport::readWholeFile(remote + "/" + name);
        }
    }
    return expected;
}

// The files below folder as relative path -> content (folders left out).
inline std::map<std::string, std::string> filesBelow(const std::string& folder)
{
    std::map<std::string, std::string> found;
    std::vector<std::string> pending {""};
    while (!pending.empty()) {
        const std::string rel = pending.back();
        pending.pop_back();
        const std::string dir = rel.empty() ? folder : folder + "/" + rel;
        for (const std::string& name : testsupport::filesIn(dir)) {
            const std::string child = rel.empty() ? name : rel + "/" + name;
            struct stat st { };
            if (::stat((folder + "/" + child).c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                pending.push_back(child);
            else
                found[child] = testsupport::readWholeFile(folder + "/" + child);
        }
    }
    return found;
}

// The FTP password of a serial number: its last eight characters and the suffix.
inline std::string ftpPassword(const std::string& sn)
{
    return TarsicCommon().getFtpPassword(sn);
}

// Makes the store know the terminal at 127.0.0.1 with the FTP port.
inline void storeTerminal(const std::string& sn, int ftpPort)
{
    DataManager::getInstance().setMapValueFromSN(sn,
        {{TarsicFieldName::sn, sn}, {TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::ftpPort, std::to_string(ftpPort)}});
}

// A terminal's FTP folder and the host's folder under one temporary folder, with the
// terminal's serial number, for the tests that run the module in a child process of their own.
struct TerminalAndHost {
    explicit TerminalAndHost(const std::string& snPrefix)
        : sn(snPrefix + std::to_string(::getpid()))
        , ftpRoot(dir.path() + "/terminal")
        , local(dir.path() + "/host")
    {
        setEnv("TARSIC_FTP_PASSWORD_SUFFIX", kFtpSuffix);
    }
    bool made() const { return makeFolders(ftpRoot) && makeFolders(local); }
    // A download of the terminal's logs into local/logs-out.
    std::string downloadRequest() const
    {
        return nlohmann::json {{"sn", sn}, {"fileName", "logs-out"}, {"filePath", local}}.dump();
    }
    // In the child: the SDK's log and store in the temporary folder, the terminal stored at the
    // FTP server's port; false when the store cannot be opened.
    bool startSdk(int ftpPort) const
    {
        SpdLogger::init(dir.file("child.log"), 10, 2, LogLevel::Debug, nullptr, false);
        if (!DataManager::getInstance().init(dir.path() + "/", "tarsiccore.db"))
            return false;
        storeTerminal(sn, ftpPort);
        return true;
    }

    testsupport::TempDir dir;
    const std::string sn;
    const std::string ftpRoot;
    const std::string local;
};

// The link the scripted feedback service gives for every upload.
inline constexpr const char* kUploadLink = "https://files.example.invalid/x";

// The script of an HttpTestServer at base playing the feedback service and the object storage
// for whole uploads; each storage post waits storageDelay seconds, the tokens carry tokenStatus.
inline nlohmann::json uploadServices(
    const std::string& base, double storageDelay = 0, int tokenStatus = 0)
{
    using nlohmann::json;
    const json token = {{"logid", "1"}, {"status", tokenStatus},
        {"errmsg", tokenStatus ? "refused" : ""}, {"data", {{"token", "tok"}, {"expire", 3600}}}};
    const json auth = {{"logid", "2"}, {"status", 0}, {"errmsg", ""},
        {"data",
            {{"accessid", "AID"}, {"host", base + "/store"}, {"policy", "P"}, {"signature", "S"},
                {"expire", 100}, {"callback", "C"}, {"dir", "logs"}}}};
    const json link = {{"logid", "3"}, {"status", 0}, {"data", kUploadLink}};
    return {{"responses",
        json::array({{{"path", "/app/getToken"}, {"body", token.dump()}},
            {{"path", "/app/getOssUploadAuthInfo"}, {"body", auth.dump()}},
            {{"path", "/store"}, {"body", ""}, {"delay", storageDelay}},
            {{"path", "/app/getOssLinkInfo"}, {"body", link.dump()}}})}};
}

inline nlohmann::json parsed(const std::string& text)
{
    return nlohmann::json::parse(text, nullptr, false);
}

// The index of the final answer (the first whose code is not 0), or -1.
inline int finalIndex(const std::vector<testsupport::RecordedAnswer>& answers)
{
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (answers[i].code != 0)
            return static_cast<int>(i);
    return -1;
}

// Waits until an answer with a code other than 0 arrived.
inline bool waitForFinal(const testsupport::CallbackRecorder& rec, std::chrono::milliseconds limit)
{
    return rec.waitForAnswer(
        [](const testsupport::RecordedAnswer& a) { return a.code != 0; }, limit);
}

} // namespace logtest
