// The export frame end to end, with a module that only this test builds and registers: one
// export-list entry per operation gives its static, C function, wide twin and blocking function,
// as the library's own list does. Every case runs in a child process (the SDK starts once per
// process).

#include "childrun.h"
#include "tempdir.h"

#include "exportframe/exportmacros.h"
#include "exporttarsiccoreasync.h"
#include "imodule/imodule.h"
#include "records/search/searchrecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "testhooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A module of this test only.
class ProbeModule : public IModule {
public:
    using IModule::IModule;
    // Joining is needed because destroying a std::thread that is still joinable ends the process.
    // It runs when the last shared_ptr to the module goes, normally the one that stopProbe
    // releases.
    ~ProbeModule() override
    {
        for (std::thread& t : m_workers)
            t.join();
    }

    // Answers the request text at once, through the request guard.
    void echo(const std::string& json, ResultCallback callback)
    {
        // Counted before the guard looks at the text, so a count that stays at zero proves the
        // operation was never entered, not merely that it failed.
        ++calls;
        TarsicCoreCommon::request(
            [](const std::string& data, ResultCallback cb) { cb(0, data.c_str()); }, json,
            callback);
    }
    // Reads the serial number and asks the terminal: refused before anything is sent, as no
    // terminal is logged in.
    void refuse(const std::string& json, ResultCallback callback)
    {
        ++calls;
        TarsicCoreCommon::request(
            [this](const std::string& data, ResultCallback cb) {
                ns::Sn sn;
                // Parsing happens inside the guarded lambda, so an exception from a broken text
                // becomes an answer to the callback; BadRequestTextsGiveClearCodes expects 16 for
                // it.
                ns::from_json(nlohmann::json::parse(data), sn);
                m_requester.request(TarsicRequestData(30, 5, sn.sn, "{}"), cb);
            },
            json, callback);
    }
    // Never answers; keeps the callback.
    void silent(const std::string&, ResultCallback callback)
    {
        ++calls;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Holding the callback keeps it alive without ever calling it, so a blocking caller can
        // end only by its own time-out.
        m_kept.push_back(std::move(callback));
    }
    // Reports progress three times from a worker thread, then finishes with 65381.
    void progress(const std::string&, ResultCallback callback)
    {
        ++calls;
        // The thread takes its own copy of the callback, because the parameter is gone once
        // progress returns, which is before the first report.
        m_workers.emplace_back([callback] {
            for (int i = 1; i <= 3; ++i) {
                // The pause lets the waiting caller take each report before the next one comes.
                // Reports fall at about 20, 40 and 60 ms and the end at about 80 ms, well inside
                // the 300 ms wait that the test sets.
                std::this_thread::sleep_for(20ms);
                // The temporary string lives until the call returns, so the pointer is valid only
                // during the callback.
                callback(0, ("{\"step\":" + std::to_string(i) + "}").c_str());
            }
            std::this_thread::sleep_for(20ms);
            // This code is not in the list (0) given to the probeProgress export, so it ends the
            // wait where the earlier zeros only passed through.
            callback(65381, "download termianl log finished");
        });
    }
    // Reports progress twice, then falls silent.
    void stalls(const std::string&, ResultCallback callback)
    {
        ++calls;
        // Both codes are progress codes, so the caller goes on waiting after the thread has ended.
        m_workers.emplace_back([callback] {
            callback(0, "first");
            callback(0, "second"); // may replace the first before the caller takes it
        });
    }

    // Operations entered so far, whatever their outcome; atomic, so a test may read it while
    // another thread is in an operation.
    std::atomic<int> calls {0};

private:
    std::mutex m_mutex;
    std::vector<ResultCallback> m_kept;
    std::vector<std::thread> m_workers;
};

// Null until a test registers the module and again after stopProbe. It is reached only through
// std::atomic_load and std::atomic_store, as a plain read beside a store would be a data race.
std::shared_ptr<ProbeModule> g_probe;

// The getter named in the export entries. It returns an owning pointer, so a module in use
// survives a stopProbe made meanwhile.
std::shared_ptr<ProbeModule> probeModule()
{
    return std::atomic_load(&g_probe);
}

// The test's export list: one line per operation.
#define PROBE_EXPORTS                                                                              \
    TARSIC_EXPORT_OP(zlProbeEchoAsync, probeModule, echo, "", CW, probeEcho, FUNC, 16000)          \
    TARSIC_EXPORT_OP(                                                                              \
        zlProbeRefuseAsync, probeModule, refuse, "probeRefuse", CW, probeRefuse, FUNC, 16000)      \
    TARSIC_EXPORT_OP(zlProbeSilentAsync, probeModule, silent, "", C, probeSilent, FUNC, 16000)

// The list is expanded three times, with TARSIC_EXPORT_OP defined anew each time: here for the
// declarations of the statics, then for their definitions, then for the C functions. A new line in
// PROBE_EXPORTS therefore reaches all three.
struct ProbeAsync {
#define TARSIC_EXPORT_OP(...) TARSIC_DECLARE_EXPORT_OP(__VA_ARGS__)
    PROBE_EXPORTS
#undef TARSIC_EXPORT_OP
};

// The class name is passed because these definitions stand outside the struct that declared them.
#define TARSIC_EXPORT_OP(...) TARSIC_DEFINE_EXPORT_STATIC(ProbeAsync, __VA_ARGS__)
PROBE_EXPORTS
#undef TARSIC_EXPORT_OP
#define TARSIC_EXPORT_OP(...) TARSIC_DEFINE_EXPORT_C(ProbeAsync, __VA_ARGS__)
PROBE_EXPORTS
#undef TARSIC_EXPORT_OP

TARSIC_DEFINE_EXPORT_MULTI(probeProgress, probeModule, progress, 3600, EXPORTED, (0))
TARSIC_DEFINE_EXPORT_MULTI(probeStalls, probeModule, stalls, 3600, HIDDEN, (0))

// What the C callbacks received, with the receiving thread.
struct Heard {
    unsigned short code;
    // Filled by onNarrow only; onWide leaves it empty and fills the wide text instead.
    std::string text;
    std::wstring wide;
    std::thread::id thread;
};
std::mutex g_heardMutex;
// Answers in order of arrival, guarded by g_heardMutex. It is global because a plain C callback
// has no place to carry state.
std::vector<Heard> g_heard;

void onNarrow(unsigned short code, const char* data)
{
    std::lock_guard<std::mutex> lock(g_heardMutex);
    // The marker keeps a null pointer apart from an empty text, and building a std::string from
    // null would be undefined. The text is copied, so the record does not depend on the pointer
    // after the callback returns.
    g_heard.push_back({code, data ? data : "<null>", {}, std::this_thread::get_id()});
}

void onWide(unsigned short code, const wchar_t* data)
{
    std::lock_guard<std::mutex> lock(g_heardMutex);
    g_heard.push_back({code, {}, data ? data : L"<null>", std::this_thread::get_id()});
}

// Returns a copy made under the lock, so a test can walk through it while further answers arrive.
std::vector<Heard> heard()
{
    std::lock_guard<std::mutex> lock(g_heardMutex);
    return g_heard;
}

void clearHeard()
{
    std::lock_guard<std::mutex> lock(g_heardMutex);
    g_heard.clear();
}

std::string logText(const std::string& root)
{
    // Lines still in the logger's buffer would be missing from the file, so they are written out
    // first.
    if (auto logger = SpdLogger::getSpdLog())
        logger->flush();
    std::ifstream in(root + "/log/tarsiccore.log", std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened gives an
    // empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Initialises the SDK under root and registers the probe module with the core's clients.
void startSdk(const std::string& root, const std::string& credentials = "probe-credentials")
{
    // The probe is published only after this succeeds; a failed assertion returns from here and
    // leaves g_probe null.
    ASSERT_EQ(zlInit(root.c_str(), credentials.c_str()), 0);
    TarsicCore& core = TarsicCore::getInstance();
    std::atomic_store(
        &g_probe, std::make_shared<ProbeModule>(core.requester(), core.dataManager()));
}

void stopProbe()
{
    // Dropping the reference here joins the workers while g_heard and its mutex still exist; at a
    // normal exit those, declared later, would be destroyed before g_probe.
    std::atomic_store(&g_probe, std::shared_ptr<ProbeModule>());
}

class ExportFrameTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
    std::string root() const { return m_dir.path() + "/sdk"; }
};

TEST_F(ExportFrameTest, BeforeInitialisationEveryFormAnswersOnceOnTheCallersThread)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        // The module exists (registered early) but the SDK is not initialised.
        std::atomic_store(&g_probe,
            std::make_shared<ProbeModule>(
                TarsicCore::getInstance().requester(), TarsicCore::getInstance().dataManager()));
        const std::thread::id self = std::this_thread::get_id();
        zlProbeEchoAsync(R"({"sn":"A"})", &onNarrow);
        zlProbeEchoAsyncW(R"({"sn":"A"})", &onWide);
        probeEcho(R"({"sn":"A"})", &onNarrow);
        probeProgress(R"({"sn":"A"})", &onNarrow);
        // Read without any wait: an answer that came only after its call returned would be missing
        // from the count.
        const std::vector<Heard> got = heard();
        // Stops here on a wrong count, as the lines below index the answers by call order: static,
        // wide twin, blocking, progress.
        ASSERT_EQ(got.size(), 4u);
        for (const Heard& h : got) {
            EXPECT_EQ(h.code, 1);
            EXPECT_EQ(h.thread, self);
        }
        EXPECT_EQ(got[0].text, "sdk not initialised");
        EXPECT_EQ(got[1].wide, L"sdk not initialised");
        EXPECT_EQ(got[2].text, "sdk not initialised");
        // The module was there to be called, so zero shows that the initialisation check comes
        // before the operation.
        EXPECT_EQ(probeModule()->calls.load(), 0);
        // A null callback before initialisation: nothing at all.
        zlProbeEchoAsync(R"({"sn":"A"})", nullptr);
        EXPECT_EQ(heard().size(), 4u);
        stopProbe();
    });
    // The expectations above ran in another process; this result brings their outcome back to the
    // test.
    EXPECT_TRUE(child);
}

TEST_F(ExportFrameTest, NullCallbackRunsNothingAndIsLogged)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        startSdk(root());
        zlProbeEchoAsync(R"({"sn":"A"})", nullptr);
        zlProbeEchoAsyncW(R"({"sn":"A"})", nullptr);
        // The static form takes a ResultCallback, so its counterpart of a null pointer is an empty
        // function object.
        ProbeAsync::zlProbeRefuseAsync(R"({"sn":"A"})", ResultCallback());
        EXPECT_EQ(probeModule()->calls.load(), 0);
        EXPECT_TRUE(heard().empty());
        const std::string log = logText(root());
        std::size_t lines = 0;
        for (std::size_t at = log.find("CALLBACK_IS_NULL, err: callback is null");
             at != std::string::npos;
             at = log.find("CALLBACK_IS_NULL, err: callback is null", at + 1))
            ++lines;
        // One line for each of the three calls above: narrow, wide and static.
        EXPECT_EQ(lines, 3u);
        // Nothing crashes later either.
        zlProbeEchoAsync(R"({"sn":"A"})", &onNarrow);
        EXPECT_EQ(heard().size(), 1u);
        stopProbe();
    });
    EXPECT_TRUE(child);
}

TEST_F(ExportFrameTest, RefusalBeforeSendingComesOnTheCallersThreadBeforeReturn)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        startSdk(root());
        const std::thread::id self = std::this_thread::get_id();
        zlProbeRefuseAsync(R"({"sn":"NOT-LOGGED-IN"})", &onNarrow);
        std::vector<Heard> got = heard();
        ASSERT_EQ(got.size(), 1u);
        // The request itself parses, so this code comes from the requester's refusal and not from
        // reading the text.
        EXPECT_EQ(got[0].code, 65350);
        EXPECT_EQ(got[0].thread, self);
        // The dispatcher's two lines and the logging form's begin line.
        const std::string log = logText(root());
        EXPECT_NE(
            log.find("exportFuncAPIAsync  begin funcName:zlProbeRefuseAsync"), std::string::npos);
        EXPECT_NE(
            log.find("exportFuncAPIAsync  end funcName:zlProbeRefuseAsync"), std::string::npos);
        EXPECT_NE(log.find(":zlProbeRefuseAsync:"), std::string::npos);
        // This name is the log name in the export entry; the other two entries leave theirs empty.
        EXPECT_NE(log.find("probeRefuse begin"), std::string::npos);
        stopProbe();
    });
    EXPECT_TRUE(child);
}

TEST_F(ExportFrameTest, WideTwinHandsTheSameTextAsWideCharacters)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        startSdk(root());
        const std::string request = u8R"({"name":"大厅屏幕 1号","sn":"A"})";
        zlProbeEchoAsyncW(request.c_str(), &onWide);
        zlProbeEchoAsyncW("", &onWide);
        const std::vector<Heard> got = heard();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].code, 0);
        // Compares whole characters: each Chinese character is three bytes in the request and must
        // arrive as one wide character, not three.
        EXPECT_EQ(got[0].wide, L"{\"name\":\"大厅屏幕 1号\",\"sn\":\"A\"}");
        // An empty answer is an empty wide text, never a null pointer.
        EXPECT_EQ(got[1].code, 0);
        EXPECT_EQ(got[1].wide, L"");
        stopProbe();
    });
    EXPECT_TRUE(child);
}

TEST_F(ExportFrameTest, BadRequestTextsGiveClearCodes)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        startSdk(root());
        // The bytes FF and FE occur nowhere in well-formed UTF-8, while the JSON around them is
        // complete, so only the encoding can be at fault.
        const char invalidUtf8[] = "{\"sn\":\"\xff\xfe\"}";
        zlProbeRefuseAsync(nullptr, &onNarrow);
        zlProbeRefuseAsync(invalidUtf8, &onNarrow);
        zlProbeRefuseAsync("{\"sn\":", &onNarrow);
        probeRefuse(invalidUtf8, &onNarrow);
        const std::vector<Heard> got = heard();
        ASSERT_EQ(got.size(), 4u);
        for (const Heard& h : got)
            EXPECT_EQ(h.code, 16) << h.text;

        // A request nested deeper than the SDK reads reaches no operation, in any form.
        clearHeard();
        // A starting value rather than zero, because the refuse calls above may already have been
        // counted.
        const int calls = probeModule()->calls.load();
        // One level past the limit, with the shallow text exactly at it: 129 is refused and 128
        // passes, which pins the boundary from both sides.
        const std::string deep = std::string(129, '[') + std::string(129, ']');
        const std::string shallow = std::string(128, '[') + std::string(128, ']');
        // Keeps the test short should a blocking form wait for an answer instead of refusing at
        // once.
        testhooks::setTimeoutOverride(300);
        zlProbeEchoAsync(deep.c_str(), &onNarrow);
        zlProbeEchoAsyncW(deep.c_str(), &onWide);
        probeEcho(deep.c_str(), &onNarrow);
        probeProgress(deep.c_str(), &onNarrow);
        EXPECT_EQ(probeModule()->calls.load(), calls);
        const std::vector<Heard> refused = heard();
        ASSERT_EQ(refused.size(), 4u);
        for (const Heard& h : refused)
            EXPECT_EQ(h.code, 16);
        EXPECT_EQ(refused[0].text, "JSON text nested more than 128 levels deep");
        EXPECT_EQ(refused[1].wide, L"JSON text nested more than 128 levels deep");
        zlProbeEchoAsync(shallow.c_str(), &onNarrow);
        EXPECT_EQ(probeModule()->calls.load(), calls + 1);
        ASSERT_EQ(heard().size(), 5u);
        // The four refusals were not cleared, so the answer to the shallow text is the fifth, at
        // index 4.
        EXPECT_EQ(heard()[4].code, 0);
        EXPECT_EQ(heard()[4].text, shallow);
        testhooks::setTimeoutOverride(0);
        stopProbe();
    });
    EXPECT_TRUE(child);
}

TEST_F(ExportFrameTest, BlockingFormsAnswerOnceOnTheCallersThread)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        startSdk(root());
        // Takes the place of the waits in the export entries, so that the two time-outs below cost
        // about 300 ms each.
        testhooks::setTimeoutOverride(300);
        const std::thread::id self = std::this_thread::get_id();

        probeEcho(R"({"sn":"A"})", &onNarrow);
        ASSERT_EQ(heard().size(), 1u);
        EXPECT_EQ(heard()[0].code, 0);
        EXPECT_EQ(heard()[0].text, R"({"sn":"A"})");
        EXPECT_EQ(heard()[0].thread, self);
        clearHeard();

        const auto start = std::chrono::steady_clock::now();
        probeSilent(R"({"sn":"A"})", &onNarrow);
        const auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(heard().size(), 1u);
        EXPECT_EQ(heard()[0].code, 65535);
        EXPECT_EQ(heard()[0].text, "CALLBACK TIMEOUT");
        // The lower bound shows that the call really waited; the upper one leaves room for a busy
        // machine.
        EXPECT_GE(waited, 300ms);
        EXPECT_LT(waited, 5s);
        clearHeard();

        // Progress: every report in order on the caller's thread, then the final code.
        probeProgress(R"({"sn":"A"})", &onNarrow);
        std::vector<Heard> got = heard();
        // Three progress reports and the final code. Report i carries step i + 1, so the first
        // entry is step 1.
        ASSERT_EQ(got.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].code, 0);
            EXPECT_EQ(got[i].text, "{\"step\":" + std::to_string(i + 1) + "}");
            EXPECT_EQ(got[i].thread, self);
        }
        EXPECT_EQ(got[3].code, 65381);
        EXPECT_EQ(got[3].thread, self);
        clearHeard();

        // A module that stops reporting does not hold the caller for ever.
        probeStalls(R"({"sn":"A"})", &onNarrow);
        got = heard();
        // Two answers if "second" replaced "first" before the caller took it, three if both were
        // taken; the time-out is the last either way.
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got.back().code, 65535);
        EXPECT_EQ(got.back().text, "CALLBACK TIMEOUT");
        // Written as i + 1 < size so that the final time-out is left out without an unsigned
        // subtraction.
        for (std::size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_EQ(got[i].code, 0);
        stopProbe();
    });
    EXPECT_TRUE(child);
}

TEST_F(ExportFrameTest, SecretsNeverReachTheLog)
{
    const ::testing::AssertionResult child = testsupport::runInChild([&] {
        // Each secret in this test is a text that occurs nowhere else, so finding one in the log
        // points to the call that carried it.
        startSdk(root(), "CRED-7f3a9c");
        zlProbeRefuseAsync(
            R"({"sn":"A","password":"PW-91b2e4","token":"TK-5d6e7f","credentials":"CR-0a1b2c"})",
            &onNarrow);
        probeRefuse(R"({"sn":"A","newPassword":"NP-3c4d5e"})", &onNarrow);
        zlProbeEchoAsync(R"({"sn":"A","accessKeySecret":"AK-8e9f0a"})", &onNarrow);
        const std::string log = logText(root());
        // Searching an empty log would find no secret and prove nothing, so the log must have
        // content first.
        ASSERT_FALSE(log.empty());
        for (const char* secret :
            {"CRED-7f3a9c", "PW-91b2e4", "TK-5d6e7f", "CR-0a1b2c", "NP-3c4d5e", "AK-8e9f0a"})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        // The mask must appear too, which shows that a value was replaced in the log and not that
        // the requests simply went unlogged.
        EXPECT_NE(log.find("******"), std::string::npos);
        stopProbe();
    });
    EXPECT_TRUE(child);
}

} // namespace
