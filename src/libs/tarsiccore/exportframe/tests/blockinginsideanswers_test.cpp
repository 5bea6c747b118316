// Blocking exports made inside answers that run on the SDK's own threads (a terminal's callback
// thread, the search's worker), through the C functions: for the answer's own terminal and for
// another one, the inner call returns with its own answer soon after the terminal's reply, and
// what else that thread delivers (the terminal's other replies, other search answers) reaches
// the host while the inner call waits. Terminals A and B live in a network namespace of their
// own (discovery and TCP), so the search answers too.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "programeditor/programeditor.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore/tarsiccore.h"
#include "tcp/encswhat.h"

#include "../../programeditor/tests/transferterminal.h"

#include "callbackrecorder.h"
#include "ftptestserver.h"
#include "netns.h"
#include "tempdir.h"
#include "terminalfleet.h"
#include "terminalsimulator.h"
#include "testfiles.h"
#include "waituntil.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;
using testsupport::CallbackRecorder;
using testsupport::SimAnswer;
using testsupport::SimFrame;
using testsupport::TerminalSimulator;

namespace {

constexpr const char* kLoginReply
    = R"({"logined":true,"username":"admin","validation":true,"validition":true})";

// A terminal of the peer namespace: the command channel, whose volume reply waits until the
// test lets it go, and the brightness reply at once.
class Terminal {
public:
    // netns: the namespace the terminal lives in (empty: this one).
    Terminal(const std::string& netns, std::string address, std::string sn, int ratio)
        : m_address(std::move(address))
        , m_sn(std::move(sn))
        , m_volume(json {{"volumeInfo", {{"ratio", ratio}}}}.dump())
        , m_sim(TerminalSimulator::Options {m_address, 16603, true, true, 1, netns})
    {
        m_sim.setScript([this](const SimFrame& req) {
            if (req.what == WHAT_LOGIN)
                return SimAnswer::reply(req, 0, kLoginReply);
            if (req.what == WHAT_VOLUME) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_heldVolume = req;
                return SimAnswer::none();
            }
            if (req.what == WHAT_SCREEN_BRIGHTNESS)
                return SimAnswer::reply(req, 0, R"({"brightness":30})");
            // The folder query of a program transfer.
            if (req.what == 30 && req.requestAction() == 9)
                return SimAnswer::reply(req, 0, transfertest::folders());
            return SimAnswer::reply(req, 0, "{}");
        });
    }

    const std::string& sn() const { return m_sn; }
    // From the terminal's side.
    void closeConnections() { m_sim.closeConnections(); }
    // A volume request held on a connection that has gone is not answered any more.
    void forgetVolume()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heldVolume.reset();
    }
    const std::string& address() const { return m_address; }
    const std::string& volume() const { return m_volume; }
    std::string request() const { return json {{"sn", m_sn}}.dump(); }
    std::string login() const
    {
        return json {{"ip", m_address}, {"sn", m_sn}, {"username", "admin"}, {"password", "pw"},
            {"loginType", 0}, {"rememberPwd", 0}}
            .dump();
    }

    bool volumeAsked(std::chrono::milliseconds within)
    {
        return testsupport::waitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_heldVolume.has_value();
            },
            within);
    }
    // Sends the held volume reply; the moment it went.
    Clock::time_point releaseVolume()
    {
        std::optional<SimFrame> held;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            held.swap(m_heldVolume);
        }
        if (held)
            m_sim.sendUnsolicited(SimAnswer::replyFrame(*held, 0, m_volume).frame);
        return Clock::now();
    }

private:
    std::string m_address;
    std::string m_sn;
    std::string m_volume;
    std::mutex m_mutex;
    std::optional<SimFrame> m_heldVolume;
    TerminalSimulator m_sim;
};

// The host's C callbacks: the outer answer runs what the case says inside it; the inner
// blocking call and the other call record.
std::mutex g_mutex;
std::function<void(unsigned short, const char*)> g_outer;
CallbackRecorder* g_inner = nullptr;
CallbackRecorder* g_other = nullptr;

void outerCallback(unsigned short code, const char* text)
{
    std::function<void(unsigned short, const char*)> outer;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        outer = g_outer;
    }
    if (outer)
        outer(code, text);
}
void innerCallback(unsigned short code, const char* text)
{
    g_inner->callback()(code, text);
}
void otherCallback(unsigned short code, const char* text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_other)
        g_other->callback()(code, text);
}

// What one inner call showed.
struct InnerOutcome {
    std::vector<testsupport::RecordedAnswer> inner;
    std::vector<testsupport::RecordedAnswer> other;
    Clock::time_point replySent;
    Clock::time_point returned;
};

// Inside an answer: the blocking getVolume for target. While it waits, the host's other thread
// makes another asynchronous call (other); the terminal answers the volume once the host has
// heard that call's answer (or after 3 s, when it is held).
InnerOutcome blockingVolumeInside(Terminal& target, const std::function<void()>& other)
{
    CallbackRecorder inner;
    CallbackRecorder otherAnswers;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_other = &otherAnswers;
    }
    g_inner = &inner;
    InnerOutcome outcome;
    std::thread host([&] {
        if (target.volumeAsked(5s)) {
            other();
            otherAnswers.waitFor(1, 3s);
        }
        outcome.replySent = target.releaseVolume();
    });
    getVolume(target.request().c_str(), &innerCallback);
    outcome.returned = Clock::now();
    host.join();
    outcome.inner = inner.all();
    otherAnswers.waitFor(1, 3s);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_other = nullptr;
    }
    outcome.other = otherAnswers.all();
    g_inner = nullptr;
    return outcome;
}

void expectAnsweredInside(const InnerOutcome& got, const Terminal& target, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(got.inner.size(), 1u);
    EXPECT_EQ(got.inner[0].code, 0) << got.inner[0].text;
    EXPECT_EQ(got.inner[0].text, target.volume());
    EXPECT_LT(got.returned - got.replySent, 1s);
    ASSERT_EQ(got.other.size(), 1u) << "the other call was answered once";
    EXPECT_LT(got.other[0].at, got.replySent) << "the other answer was held";
}

struct Case {
    const char* name;
    const char* outerThread; // where the outer answer runs
    std::function<void()> startOuter;
    std::function<void()> other; // the other call made while the inner one waits
    unsigned short outerCode = 0; // of the answer the inner calls are made in
    Terminal* own = nullptr; // the answer's terminal, when it is not A
};

// A program of one window and one medium, sent to t, whose FTP server takes the medium at a
// pace that gives a few progress reports.
struct TransferPeer {
    explicit TransferPeer(const testsupport::TempDir& dir, const std::string& sn)
        : root(dir.path() + "/ftp")
        , server(
              (std::filesystem::create_directories(root), root), TarsicCommon().getFtpPassword(sn))
    {
        server.setUploadRateLimit(512 * 1024);
    }
    std::string root;
    testsupport::FtpTestServer server;
};

std::string transferRequest(const testsupport::TempDir& dir, Terminal& t)
{
    static std::unique_ptr<TransferPeer> peer;
    peer = std::make_unique<TransferPeer>(dir, t.sn());
    EXPECT_TRUE(peer->server.start());
    DataManager::getInstance().setMapValueFromSN(t.sn(),
        {{TarsicFieldName::sn, t.sn()}, {TarsicFieldName::ip, t.address()},
            {TarsicFieldName::ftpPort, std::to_string(peer->server.port())}});
    LayoutTemplates::setSystemTplInfo(
        DataManager::getInstance(), LayoutTemplates::defaultDocument());
    FtpClient ftp;
    ProgramEditor editor(TarsicCore::getInstance().requester(), DataManager::getInstance(), ftp);
    const std::string out = dir.path() + "/out";
    const std::int64_t id = transfertest::makeProgramFolder(editor, out);
    const std::string media = dir.path() + "/clip0.mp4";
    testsupport::writeRandomFile(media, 1500000, 3);
    return json {{"sn", t.sn()}, {"programName", "p"}, {"deviceIdentifier", "dev"},
        {"iconPath", ""}, {"iconName", ""},
        {"sendProgramFilePaths",
            {{"programPath", out + "/program" + std::to_string(id)},
                {"mediasPath", {{media, ""}}}}}}
        .dump();
}

TEST(BlockingInsideAnswers, EachReturnsWithItsOwnAnswerAndNothingElseOfItsThreadIsHeld)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    const auto payload = [](int i, const std::string&) {
        return json {{"sn", i == 0 ? "BIA" : "BIB"}, {"tcpPort", 16603}, {"syssetTcpPort", 16605},
            {"productName", "P"}}
            .dump();
    };
    testsupport::TerminalFleet fleet(peer, "bi", "10.207.1", 2, payload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    Terminal a(peer.path(), fleet.address(0), "BIA", 41);
    Terminal b(peer.path(), fleet.address(1), "BIB", 42);
    // C on loopback, with the FTP server of its storage: the program transfer's terminal.
    Terminal c("", "127.0.0.1", "BIC", 43);
    ::setenv("TARSIC_ADAPTERS", fleet.adapter().c_str(), 1);
    testsupport::TempDir dir;
    ASSERT_EQ(zlInit((dir.path() + "/sdk").c_str(), "credentials"), 0);

    CallbackRecorder loggedIn;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_other = &loggedIn;
    }
    zlLoginAsync(b.login().c_str(), &otherCallback);
    ASSERT_TRUE(loggedIn.waitFor(1, 5s));
    ASSERT_EQ(loggedIn.at(0).code, 0) << loggedIn.at(0).text;
    zlLoginAsync(c.login().c_str(), &otherCallback);
    ASSERT_TRUE(loggedIn.waitFor(2, 5s));
    ASSERT_EQ(loggedIn.at(1).code, 0) << loggedIn.at(1).text;
    const std::string transfer = transferRequest(dir, c);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_other = nullptr;
    }

    const auto brightnessOfA
        = [&] { zlGetScreenBrightnessAsync(a.request().c_str(), &otherCallback); };
    const auto brightnessOfC
        = [&] { zlGetScreenBrightnessAsync(c.request().c_str(), &otherCallback); };
    const auto searchForB = [&] {
        zlSearchAppointIpAsync(json {{"ip", b.address()}}.dump().c_str(), &otherCallback);
    };
    const std::vector<Case> cases {
        {"the log-in of A", "tarsic-cb", [&] { zlLoginAsync(a.login().c_str(), &outerCallback); },
            brightnessOfA},
        {"a read of A", "tarsic-cb",
            [&] { zlGetScreenBrightnessAsync(a.request().c_str(), &outerCallback); },
            brightnessOfA},
        {"a search answer of A", "tarsic-search",
            [&] {
                zlSearchAppointIpAsync(json {{"ip", a.address()}}.dump().c_str(), &outerCallback);
            },
            searchForB},
        {"a progress report of a transfer to C", "ProgramEditor",
            [&] { zlStartTransferProgramAsync(transfer.c_str(), &outerCallback); }, brightnessOfC,
            ERR_MEDIA_UPLOADING, &c},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the outer callback, which may be called again (a later event of the
        // log-in) after the case.
        struct Outer {
            CallbackRecorder answers;
            std::atomic<int> count {0};
            std::vector<InnerOutcome> got;
            std::atomic<bool> done {false};
        };
        auto state = std::make_shared<Outer>();
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            Terminal& own = c.own ? *c.own : a;
            Terminal& another = c.own ? a : b;
            g_outer = [state, &own, &another, other = c.other, outerCode = c.outerCode](
                          unsigned short code, const char* text) {
                state->answers.callback()(code, text);
                if (code != outerCode || ++state->count != 1)
                    return;
                state->got.push_back(blockingVolumeInside(own, other));
                state->got.push_back(blockingVolumeInside(another, other));
                state->done = true;
            };
        }
        c.startOuter();
        const CallbackRecorder& outer = state->answers;
        // The outer answer uses the terminals of this test: the test never leaves before it
        // returned (a call that never does ends the process with the failure).
        testsupport::mustEndWithin(90s, std::string("the inner calls inside ") + c.name,
            [&] { testsupport::waitUntil([&] { return state->done.load(); }, 1h); });
        ASSERT_GE(outer.count(), 1u);
        EXPECT_EQ(outer.at(0).code, c.outerCode) << outer.at(0).text;
        EXPECT_EQ(outer.at(0).threadName.rfind(c.outerThread, 0), 0u) << outer.at(0).threadName;
        ASSERT_EQ(state->got.size(), 2u);
        expectAnsweredInside(
            state->got[0], c.own ? *c.own : a, "getVolume of the answer's own terminal");
        expectAnsweredInside(state->got[1], c.own ? a : b, "getVolume of another terminal");
        // A run goes on to its final answer.
        EXPECT_TRUE(outer.waitForAnswer(
            [&](const testsupport::RecordedAnswer& r) { return r.code != ERR_MEDIA_UPLOADING; },
            30s));
        std::lock_guard<std::mutex> lock(g_mutex);
        g_outer = nullptr;
    }
}

// While a blocking getVolume waits inside an answer of terminal C (its callback thread), the
// host logs out of C and in again from its other thread (the channel connects anew), or C
// closes its connection. The end of the connection, queued behind the answer, is served by the
// wait: the blocking call returns once with 65300 within 1 s, and the new log-in is answered
// once, on that thread.
TEST(BlockingInsideAnswers, ALogInAgainOrACloseWhileTheWaitServesEndsTheCallOnce)
{
    TARSIC_RUN_IN_NETNS();
    Terminal c("", "127.0.0.1", "BNC", 43);
    testsupport::TempDir dir;
    ASSERT_EQ(zlInit((dir.path() + "/sdk").c_str(), "credentials"), 0);
    const auto logIn = [&] {
        CallbackRecorder loggedIn;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_other = &loggedIn;
        }
        zlLoginAsync(c.login().c_str(), &otherCallback);
        const bool answered = loggedIn.waitFor(1, 5s);
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_other = nullptr;
        }
        ASSERT_TRUE(answered);
        ASSERT_EQ(loggedIn.at(0).code, 0) << loggedIn.at(0).text;
    };
    ASSERT_NO_FATAL_FAILURE(logIn());

    struct Case {
        const char* name;
        bool close; // the terminal closes; else the host logs out and in again
    };
    for (const Case& k : {Case {"a log-out and log-in", false}, Case {"a close", true}}) {
        SCOPED_TRACE(k.name);
        struct Outer {
            CallbackRecorder inner;
            CallbackRecorder nested;
            std::string thread;
            std::atomic<bool> waiting {false};
            std::atomic<bool> done {false};
            Clock::time_point returned;
        };
        auto state = std::make_shared<Outer>();
        static Outer* current = nullptr;
        current = state.get();
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_outer = [state, &c](unsigned short, const char*) {
                if (state->waiting.exchange(true))
                    return;
                state->thread = CallbackRecorder::currentThreadName();
                getVolume(c.request().c_str(), [](unsigned short code, const char* text) {
                    current->inner.callback()(code, text);
                });
                state->returned = Clock::now();
                state->done = true;
            };
            g_other = &state->nested;
        }
        zlGetScreenBrightnessAsync(c.request().c_str(), &outerCallback);
        ASSERT_TRUE(c.volumeAsked(5s));
        const Clock::time_point cause = Clock::now();
        if (k.close) {
            c.closeConnections();
        } else {
            zlLogoutAsync(json {{"sn", c.sn()}, {"loginType", 0}}.dump().c_str(),
                [](unsigned short, const char*) {});
            zlLoginAsync(c.login().c_str(), &otherCallback);
        }
        testsupport::mustEndWithin(20s, std::string("the blocking call after ") + k.name,
            [&] { testsupport::waitUntil([&] { return state->done.load(); }, 1h); });
        EXPECT_LT(state->returned - cause, 1s);
        ASSERT_EQ(state->inner.count(), 1u);
        EXPECT_EQ(state->inner.at(0).code, 65300) << state->inner.at(0).text;
        EXPECT_TRUE(state->inner.staysAt(1, 200ms));
        if (!k.close) {
            ASSERT_TRUE(state->nested.waitFor(1, 5s)) << "the log-in was not answered";
            EXPECT_EQ(state->nested.at(0).code, 0) << state->nested.at(0).text;
            EXPECT_EQ(state->nested.at(0).threadName, state->thread);
            EXPECT_TRUE(state->nested.staysAt(1, 200ms));
        }
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_outer = nullptr;
            g_other = nullptr;
        }
        c.forgetVolume();
        if (k.close) {
            ASSERT_NO_FATAL_FAILURE(logIn());
        }
        current = nullptr;
    }
}

} // namespace
