// The log module's end of life inside its own answers and beside them. For every kind of answer
// a log download and a log upload make on their own threads (progress, the status reports,
// refusals, the final answer), a C++ host releases the module and a C host calls zlInit from
// inside that answer; and both do it from another thread while a run copies or posts. The call
// returns within the watchdog's bound, no sanitizer reports a use of the freed module, and the
// run gives exactly one final answer: its own when it had given it, else its stop (65380 for a
// download, 65384 for an upload).
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "logupload/logsdownloadandupload.h"

#include "logtestsupport.h"

#include "actinside.h"
#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "hostcallbacks.h"
#include "http/httphelper.h"
#include "httptestserver.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tempdir.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::ActInside;
using testsupport::answerSlot;
using testsupport::answerSlotCallback;
using testsupport::RecordedAnswer;

namespace {

constexpr auto kBound = 20s; // a release or zlInit that takes longer is taken for a deadlock

// The C++ host releases its module; the C host starts the SDK anew.
enum class Form { Release, Restart };
const char* formName(Form form)
{
    return form == Form::Release ? "released" : "zlInit";
}

int status(const RecordedAnswer& a)
{
    return a.code == 0 ? logtest::parsed(a.text).value("status", -1) : -1;
}
bool isFinal(const RecordedAnswer& a)
{
    return a.code != 0;
}

std::size_t finals(const std::vector<RecordedAnswer>& answers)
{
    return static_cast<std::size_t>(std::count_if(answers.begin(), answers.end(), isFinal));
}

// The run's answers end with exactly one final answer, of the code, and nothing follows.
void expectOneFinal(const ActInside& host, unsigned short code)
{
    ASSERT_TRUE(host.answers().waitForAnswer(isFinal, 30s)) << "no final answer";
    EXPECT_TRUE(host.answers().staysAt(host.answers().count(), 800ms)) << "answers after the end";
    const auto answers = host.answers().all();
    EXPECT_EQ(finals(answers), 1u);
    EXPECT_EQ(answers.back().code, code) << answers.back().text;
}

json tokenReply(int status)
{
    return {{"logid", "1"}, {"status", status}, {"errmsg", status ? "refused" : ""},
        {"data", {{"token", "tok"}, {"expire", 3600}}}};
}

// The feedback service and the object storage; the storage post waits storageDelay seconds,
// the token reply tokenDelay.
json services(
    const std::string& base, double storageDelay, int tokenStatus = 0, double tokenDelay = 0)
{
    const json auth = {{"logid", "2"}, {"status", 0}, {"errmsg", ""},
        {"data",
            {{"accessid", "AID"}, {"host", base + "/store"}, {"policy", "P"}, {"signature", "S"},
                {"expire", 100}, {"callback", "C"}, {"dir", "logs"}}}};
    const json link = {{"logid", "3"}, {"status", 0}, {"data", "https://files.example.invalid/x"}};
    return {{"responses",
        json::array({{{"path", "/app/getToken"}, {"body", tokenReply(tokenStatus).dump()},
                         {"delay", tokenDelay}},
            {{"path", "/app/getOssUploadAuthInfo"}, {"body", auth.dump()}},
            {{"path", "/store"}, {"body", ""}, {"delay", storageDelay}},
            {{"path", "/app/getOssLinkInfo"}, {"body", link.dump()}}})}};
}

class LogsEndOfLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        logtest::sdkRoot();
        ASSERT_TRUE(TarsicCore::getInstance().isInitialised());
        ASSERT_TRUE(m_server.start());
        logtest::setEnv("TARSIC_FEEDBACK_HOST", m_server.baseUrl());
        m_local = m_dir.path() + "/host";
        logtest::makeFolders(m_local);
        m_file = m_dir.file("a.zip");
        testsupport::writeRandomFile(m_file, 64 * 1024, 3);
    }
    void TearDown() override { answerSlot<0>() = nullptr; }

    static std::string newSn()
    {
        static std::atomic<int> n {0};
        return "EOL" + std::to_string(::getpid()) + "x" + std::to_string(++n);
    }

    // A terminal of its own FTP server: a fast one (small files) or a slow one, whose copy takes
    // several seconds.
    std::string startTerminal(bool slow)
    {
        const std::string sn = newSn();
        const std::string root = m_dir.path() + "/" + sn;
        logtest::makeFolders(root);
        logtest::writeFixture(root, slow ? 3 : 1, slow ? 32 * 1024 : 4 * 1024);
        m_terminals.push_back(std::make_unique<logtest::LogFtpServer>(
            root, logtest::ftpPassword(sn), slow ? 16 * 1024 : 0));
        EXPECT_TRUE(m_terminals.back()->start());
        logtest::storeTerminal(sn, m_terminals.back()->port());
        TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, LoginedBySelf);
        return sn;
    }

    std::string downloadRequest(const std::string& sn, const std::string& name) const
    {
        return json {{"sn", sn}, {"fileName", name}, {"filePath", m_local}}.dump();
    }
    std::string uploadRequest(const std::string& sn) const
    {
        return json {{"sn", sn}, {"fileName", "a.zip"}, {"filePath", m_file}}.dump();
    }

    std::unique_ptr<LogsDownloadAndUpload> newModule()
    {
        return std::make_unique<LogsDownloadAndUpload>(
            m_requester, DataManager::getInstance(), m_http);
    }

    static void restart() { EXPECT_EQ(zlInit(logtest::sdkRoot().c_str(), "credentials"), 0); }

    testsupport::TempDir m_dir;
    testsupport::HttpTestServer m_server;
    logtest::UnusedRequester m_requester;
    HttpHelper m_http;
    std::vector<std::unique_ptr<logtest::LogFtpServer>> m_terminals;
    std::string m_local;
    std::string m_file;
};

enum class Download { All, Archive, PlayLog };

// The module's operation and the export of a download.
void startDownload(Download op, LogsDownloadAndUpload* module, const std::string& request,
    const testsupport::HostAnswer& callback)
{
    using Op = void (LogsDownloadAndUpload::*)(const std::string&, ResultCallback);
    const Op ops[] = {&LogsDownloadAndUpload::downloadTerminalAllLog,
        &LogsDownloadAndUpload::downloadTerminalLog,
        &LogsDownloadAndUpload::downloadTerminalPlayLog};
    using Export = void (*)(const char*, ExportCallback);
    const Export exports[]
        = {zlDownloadTerminalAllLog, zlDownloadTerminalLogAsync, zlDownloadTerminalPlayLog};
    const auto at = static_cast<std::size_t>(op);
    if (module) {
        (module->*ops[at])(request, callback);
        return;
    }
    answerSlot<0>() = callback;
    exports[at](request.c_str(), &answerSlotCallback<0>);
}

// Inside each answer a download makes on its own threads: the progress report (watcher), the
// archive's status 3 and 5 (worker), the watcher's refusal of a terminal lost, the worker's
// refusal of an archive that cannot be written, and the final answers.
TEST_F(LogsEndOfLife, InsideEachAnswerOfADownloadTheModuleMayGo)
{
    struct Case {
        const char* name;
        Download op;
        bool slow;
        ActInside::Matches inside;
        unsigned short finalCode;
        bool terminalLost = false; // the terminal leaves the logged-in state after the start
        bool blockArchive = false; // a folder stands where the archive belongs
    };
    auto statusIs = [](int s) { return [s](const RecordedAnswer& a) { return status(a) == s; }; };
    auto codeIs
        = [](unsigned short c) { return [c](const RecordedAnswer& a) { return a.code == c; }; };
    const std::vector<Case> cases = {
        {"progress", Download::Archive, true, statusIs(1), 65380},
        {"archive started (3)", Download::Archive, false, statusIs(3), 65380},
        {"archive made (5)", Download::Archive, false, statusIs(5), 65380},
        {"archive's final answer", Download::Archive, false, codeIs(65381), 65381},
        {"copy's final answer", Download::All, false, codeIs(501), 501},
        {"play log's final answer", Download::PlayLog, false, codeIs(65381), 65381},
        {"terminal lost", Download::Archive, true, codeIs(65350), 65350, true},
        {"archive not writable", Download::Archive, false, codeIs(65391), 65391, false, true},
    };
    for (const Form form : {Form::Release, Form::Restart}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + formName(form));
            const std::string sn = startTerminal(c.slow);
            const std::string name = "dl" + std::to_string(m_terminals.size());
            if (c.blockArchive) {
                ASSERT_TRUE(logtest::makeFolders(m_local + "/" + name + ".zip"));
            }
            testsupport::HeldModule<LogsDownloadAndUpload> module(newModule());
            ActInside host(c.inside, 1, [&] {
                if (form == Form::Release)
                    module.release();
                else
                    restart();
            });
            const std::string request = downloadRequest(sn, name);
            startDownload(
                c.op, form == Form::Release ? &*module : nullptr, request, host.callback());
            host.arm();
            if (c.terminalLost) {
                ASSERT_TRUE(host.answers().waitForAnswer(statusIs(1), 10s));
                TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, NotConnected);
            }
            host.mustHaveActedWithin(kBound, std::string("the end inside ") + c.name);
            expectOneFinal(host, c.finalCode);
            answerSlot<0>() = nullptr;
            m_terminals.back()->stop();
        }
    }
}

// A module released (or the SDK started anew) on another thread while a download copies ends
// the download with its stop, once, and no partial archive stays.
TEST_F(LogsEndOfLife, ADownloadWhoseModuleGoesMidCopyEndsWithItsStop)
{
    for (const Form form : {Form::Release, Form::Restart}) {
        SCOPED_TRACE(formName(form));
        const std::string sn = startTerminal(true);
        const std::string name = std::string("mid") + formName(form);
        testsupport::HeldModule<LogsDownloadAndUpload> module(newModule());
        ActInside host([](const RecordedAnswer&) { return false; }, 1, [] {});
        const std::string request = downloadRequest(sn, name);
        startDownload(Download::Archive, form == Form::Release ? &*module : nullptr, request,
            host.callback());
        ASSERT_TRUE(host.answers().waitForAnswer(
            [](const RecordedAnswer& a) { return status(a) == 1; }, 10s));
        testsupport::mustEndWithin(kBound, "the end beside a copy", [&] {
            if (form == Form::Release)
                module.release();
            else
                restart();
        });
        expectOneFinal(host, 65380);
        EXPECT_EQ(host.answers().all().back().text, "cancel termianllog progress");
        EXPECT_FALSE(logtest::exists(m_local + "/" + name + ".zip"));
        answerSlot<0>() = nullptr;
        m_terminals.back()->stop();
    }
}

// Inside each answer an upload makes on its own threads: the progress report (watcher), the two
// status-8 reports and the link (HTTP answers), the token refusal and the final answer.
TEST_F(LogsEndOfLife, InsideEachAnswerOfAnUploadTheModuleMayGo)
{
    struct Case {
        const char* name;
        ActInside::Matches inside;
        int occurrence;
        unsigned short finalCode;
        int tokenStatus = 0;
        double storageDelay = 0;
    };
    auto sent = [](const RecordedAnswer& a) {
        return status(a) == 8 && !logtest::parsed(a.text).contains("url");
    };
    auto link = [](const RecordedAnswer& a) {
        return status(a) == 8 && logtest::parsed(a.text).contains("url");
    };
    auto codeIs
        = [](unsigned short c) { return [c](const RecordedAnswer& a) { return a.code == c; }; };
    const std::vector<Case> cases = {
        {"progress", [](const RecordedAnswer& a) { return status(a) == 7; }, 1, 65384, 0, 2.0},
        {"first status 8", sent, 1, 65384},
        {"second status 8", sent, 2, 65384},
        {"the link", link, 1, 65384},
        {"final answer", codeIs(65387), 1, 65387},
        {"token refused", codeIs(65382), 1, 65382, 1},
    };
    for (const Form form : {Form::Release, Form::Restart}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + formName(form));
            m_server.setScript(services(m_server.baseUrl(), c.storageDelay, c.tokenStatus));
            testsupport::HeldModule<LogsDownloadAndUpload> module(newModule());
            ActInside host(c.inside, c.occurrence, [&] {
                if (form == Form::Release)
                    module.release();
                else
                    restart();
            });
            const std::string request = uploadRequest(newSn());
            if (form == Form::Release) {
                module->uploadTerminalLog(request, host.callback());
            } else {
                answerSlot<0>() = host.callback();
                zlUploadTerminalLogAsync(request.c_str(), &answerSlotCallback<0>);
            }
            host.arm();
            host.mustHaveActedWithin(kBound, std::string("the end inside ") + c.name);
            expectOneFinal(host, c.finalCode);
            answerSlot<0>() = nullptr;
        }
    }
}

// A module released (or the SDK started anew) on another thread while an upload waits for its
// token or posts its archive ends the upload with its stop, once.
TEST_F(LogsEndOfLife, AnUploadWhoseModuleGoesInEachPhaseEndsWithItsStop)
{
    struct Phase {
        const char* name;
        double tokenDelay;
        double storageDelay;
        std::size_t requests; // the phase has begun once the server has them
    };
    for (const Phase& phase : {Phase {"token", 0.5, 0, 1}, Phase {"storage post", 0, 5.0, 3}}) {
        m_server.setScript(services(m_server.baseUrl(), phase.storageDelay, 0, phase.tokenDelay));
        for (const Form form : {Form::Release, Form::Restart}) {
            SCOPED_TRACE(std::string(phase.name) + ", " + formName(form));
            m_server.clearRequests();
            testsupport::HeldModule<LogsDownloadAndUpload> module(newModule());
            ActInside host([](const RecordedAnswer&) { return false; }, 1, [] {});
            const std::string request = uploadRequest(newSn());
            if (form == Form::Release) {
                module->uploadTerminalLog(request, host.callback());
            } else {
                answerSlot<0>() = host.callback();
                zlUploadTerminalLogAsync(request.c_str(), &answerSlotCallback<0>);
            }
            ASSERT_TRUE(m_server.waitForRequests(phase.requests, 10s));
            testsupport::mustEndWithin(
                kBound, std::string("the end beside the ") + phase.name, [&] {
                    if (form == Form::Release)
                        module.release();
                    else
                        restart();
                });
            expectOneFinal(host, 65384);
            EXPECT_EQ(host.answers().all().back().text, "cancel terminal log upload");
            answerSlot<0>() = nullptr;
        }
    }
}

} // namespace
