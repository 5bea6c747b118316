// The asynchronous exports that resolve names (the update's lookups and downloads, the feedback,
// the log upload's cloud calls) against a resolver that takes every query and never answers: in
// a namespace of the test's own, whose /etc/resolv.conf names a loopback address where a UDP
// socket of the test reads the queries. Each call returns within 1 s and answers once.
#include "../../logupload/tests/logtestsupport.h"

#include "callbackrecorder.h"
#include "casename.h"
#include "childprocess.h"
#include "netns.h"
#include "sdktestenvironment.h"
#include "tempdir.h"
#include "testfiles.h"
#include "waituntil.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "feedback/feedback.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "logupload/logsdownloadandupload.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/tcphelper.h"
#include "updatehelper/updatehelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using json = nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::RecordedAnswer;

namespace {

testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("resolver.log");

// Reads every query sent to 127.0.0.1:53 and answers none.
class SilentResolver {
public:
    SilentResolver()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        m_reader = std::thread([this] {
            while (!m_stop) {
                pollfd p {m_fd, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                char buffer[512];
                if (::recv(m_fd, buffer, sizeof buffer, 0) > 0)
                    ++m_queries;
            }
        });
    }
    ~SilentResolver()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() const { return m_reader.joinable(); }
    int queries() const { return m_queries; }

private:
    int m_fd = -1;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_queries {0};
    std::thread m_reader;
};

// The modules of the exports, made once the settings of a phase are in place.
struct Modules {
    logtest::UnusedRequester unused;
    TarsicRequester requester {std::make_unique<TcpHelper>()};
    FtpClient ftp;
    HttpHelper http;
    UpdateHelper update {requester, DataManager::getInstance(), ftp, http};
    Feedback feedback {unused, DataManager::getInstance(), http};
    LogsDownloadAndUpload logs {unused, DataManager::getInstance(), http};
};

struct Call {
    std::string name;
    std::function<void(Modules&, ResultCallback)> make;
    std::function<bool(const RecordedAnswer&)> isFinal;
    int code = -1; // the final code, or -1 for any failure
};

bool anyAnswer(const RecordedAnswer&)
{
    return true;
}

std::vector<Call> calls(const std::string& file)
{
    const auto downloadEnd
        = [](const RecordedAnswer& a) { return a.code != ERR_ONLINE_PACKAGE_DOWNLOADING; };
    return {
        {"getOnlineUpgradeFile",
            [](Modules& m, ResultCallback cb) {
                m.update.getOnlineUpgradeFile(json {{"productName", "P1"}}.dump(), cb);
            },
            anyAnswer},
        {"downloadUpgradeFile",
            [file](Modules& m, ResultCallback cb) {
                m.update.downloadUpgradeFile(json {{"url", "http://packages.example.com/p.tupak"},
                                                 {"address", file + ".tupak"}, {"md5", "abc"}}
                                                 .dump(),
                    cb);
            },
            downloadEnd},
        {"uploadFeedbackInfo",
            [](Modules& m, ResultCallback cb) {
                m.feedback.uploadFeedbackInfo(json {{"sn", "RES1"}, {"description", "d"},
                                                  {"contact", "c"}, {"attacheds", json::array()}}
                                                  .dump(),
                    cb);
            },
            anyAnswer},
        {"uploadTerminalLog",
            [file](Modules& m, ResultCallback cb) {
                m.logs.uploadTerminalLog(
                    json {{"sn", "RES1"}, {"fileName", "a.zip"}, {"filePath", file}}.dump(), cb);
            },
            anyAnswer},
    };
}

// Makes every call of the phase at once: each returns within 1 s and answers once, with code
// when it is given (a failure of any code otherwise).
void runPhase(const std::string& file, int code, bool withUpload)
{
    Modules modules;
    std::vector<Call> phase = calls(file);
    if (!withUpload)
        phase.pop_back();
    std::vector<CallbackRecorder> recorders(phase.size());
    for (std::size_t i = 0; i < phase.size(); ++i) {
        SCOPED_TRACE(phase[i].name);
        const auto began = std::chrono::steady_clock::now();
        phase[i].make(modules, recorders[i].callback());
        EXPECT_LT(std::chrono::steady_clock::now() - began, 1s) << "the call held its caller";
    }
    for (std::size_t i = 0; i < phase.size(); ++i) {
        SCOPED_TRACE(phase[i].name);
        ASSERT_TRUE(recorders[i].waitForAnswer(phase[i].isFinal, 40s)) << "no final answer";
        EXPECT_TRUE(recorders[i].staysAt(recorders[i].count(), 300ms));
        std::vector<RecordedAnswer> finals;
        for (const RecordedAnswer& a : recorders[i].all())
            if (phase[i].isFinal(a))
                finals.push_back(a);
        ASSERT_EQ(finals.size(), 1u);
        if (code >= 0) {
            EXPECT_EQ(finals[0].code, code) << finals[0].text;
        } else {
            EXPECT_NE(finals[0].code, 0) << finals[0].text;
        }
    }
}

TEST(SilentResolver, AsynchronousExportsReturnAtOnceAndAnswerOnce)
{
    testsupport::TempDir dir;
    const std::string conf = dir.file("resolv.conf");
    std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
    TARSIC_RUN_IN_NETNS_WITH_RESOLVER(conf);

    SilentResolver resolver;
    ASSERT_TRUE(resolver.listening());
    const std::string file = dir.file("a.zip");
    testsupport::writeRandomFile(file, 4096, 1);
    // Every cloud host is a name only the silent resolver could answer; the static files' host
    // refuses at once, so that the lookup's answer follows its region probe closely.
    logtest::setEnv("TARSIC_FEEDBACK_HOST", "http://feedback.example.com");
    logtest::setEnv("TARSIC_STATIC_FILE_HOST",
        "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()));
    for (const char* region : {"CN", "US", "AU", "EU", "JP", "IN"})
        logtest::setEnv((std::string("TARSIC_UPDATE_HOST_") + region).c_str(),
            std::string("update-") + region + ".example.com");

    // The internet probe meets the silent resolver: the calls that make it answer 65376.
    logtest::setEnv("TARSIC_INTERNET_PROBE_HOST", "probe.example.com");
    {
        SCOPED_TRACE("probe unanswered");
        runPhase(file, ERR_NETWORK_CONNECT_FAILED, false);
    }
    EXPECT_GT(resolver.queries(), 0) << "the probe never reached the resolver";

    // A probe that passes: the region probe, the package's host and the cloud's hosts meet the
    // silent resolver on the runs' own threads.
    logtest::setEnv("TARSIC_INTERNET_PROBE_HOST", "localhost");
    const int before = resolver.queries();
    {
        SCOPED_TRACE("probe passes");
        runPhase(file, -1, true);
    }
    EXPECT_GE(resolver.queries() - before, 6) << "the regions were not probed";

    // The module's end during the region probe waits for no look-up, and the lookup answers once.
    auto modules = std::make_unique<Modules>();
    CallbackRecorder lookup;
    const int asked = resolver.queries();
    modules->update.getOnlineUpgradeFile(json {{"productName", "P1"}}.dump(), lookup.callback());
    ASSERT_TRUE(testsupport::waitUntil([&] { return resolver.queries() > asked; }, 5s));
    const auto ending = std::chrono::steady_clock::now();
    modules.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, 1s) << "the end waited for the resolver";
    ASSERT_TRUE(lookup.waitFor(1, 5s));
    EXPECT_EQ(lookup.at(0).code, ERR_GET_ONLINE_PACKAGE_FAILED);
    EXPECT_TRUE(lookup.staysAt(1, 300ms));
}

} // namespace
