// Every exported function of the export list, of every shape, called as a careless or hostile
// host would call it: a null request, an empty text, text that is not JSON, JSON nested 100,000
// deep, ill-formed UTF-8 and members of the wrong type, each with a callback and with none, from
// a host thread with a small stack, the SDK logging at its own level.
//
// The rules every call is held to:
//   - the host survives; a crash names the export and the request (CallTrace);
//   - with no callback nothing is called; an asynchronous form runs nothing and logs its
//     CALLBACK_IS_NULL line once (a blocking form runs its operation and drops the result);
//   - with a callback the call is answered exactly once, except that
//       a search answers once per terminal that answers (none in the test's empty namespace),
//       the collector's blocking form runs nothing for a request without pickers,
//       a runner handed no operation ends on its error path without an answer,
//       a progress form may pass its progress codes before its one final code;
//     a blocking form that waits answers on the caller's thread before it returns;
//   - every answer carries a code of the code list, with a text unless it is success; a text
//     that is no JSON is never answered with success, but by an operation that does not read
//     its request (or reads an unreadable one as empty, as its Part says); a request nested
//     deeper than the SDK reads is answered ERR_JSON_EXCEPTION with the depth refusal's text;
//   - every narrow text is well-formed UTF-8, every wide text well-formed in the platform's
//     wide encoding, and no text is a null pointer.

#include "errortext/errortext.h"
#include "exportframe/exportframe.h"
#include "exportframe/exportmacros.h"
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"
#include "jsondepth/jsondepth.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "utf8text/utf8text.h"

#include "callbackrecorder.h"
#include "netns.h"
#include "smallstack.h"
#include "tempdir.h"
#include "testfiles.h"
#include "testhooks.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace {

using namespace std::chrono_literals;

// ---- The hostile requests, built once (the deep ones are large).

enum class Content {
    NoJson, // not a JSON text at all
    NoObject, // JSON, but not the object a request is
    WrongMembers, // an object whose members have the wrong types or are missing
};

struct HostileRequest {
    std::string label;
    const char* text; // null for the null pointer
    Content content;
};

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    out.reserve(piece.size() * std::size_t(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::vector<HostileRequest>& hostileRequests()
{
    constexpr int depth = 100000;
    static const std::string deepArrays = repeated("[", depth) + repeated("]", depth);
    static const std::string deepObjects = repeated("{\"a\":", depth) + "1" + repeated("}", depth);
    static const std::string deepUnclosed = repeated("[", depth);
    static const std::string deepMember = "{\"sn\":\"T1\",\"data\":" + deepArrays + "}";
    // A secret key makes the log mask read the request as a tree.
    static const std::string deepSecret
        = "{\"sn\":\"T1\",\"password\":\"pw\",\"data\":" + deepObjects + "}";
    static const std::vector<HostileRequest> all = {
        {"a null request", nullptr, Content::NoJson},
        {"an empty text", "", Content::NoJson},
        {"text that is not JSON", "not json at all", Content::NoJson},
        {"JSON cut short", "{\"sn\":\"T1\",", Content::NoJson},
        {"raw bytes", "\xff\xfe\xfd\x80\xc3", Content::NoJson},
        {"ill-formed UTF-8 in a value", "{\"sn\":\"\xff\xfe\xc0\xaf\"}", Content::NoJson},
        {"ill-formed UTF-8 in a key", "{\"sn\":\"T1\",\"\xc3\":1}", Content::NoJson},
        {"arrays opened 100,000 deep and never closed", deepUnclosed.c_str(), Content::NoJson},
        {"arrays nested 100,000 deep", deepArrays.c_str(), Content::NoObject},
        {"an array", "[]", Content::NoObject},
        {"a number", "123", Content::NoObject},
        {"a string", "\"T1\"", Content::NoObject},
        {"null", "null", Content::NoObject},
        {"objects nested 100,000 deep", deepObjects.c_str(), Content::WrongMembers},
        {"a member nested 100,000 deep", deepMember.c_str(), Content::WrongMembers},
        {"a secret beside a member nested 100,000 deep", deepSecret.c_str(), Content::WrongMembers},
        {"a number as the serial number", "{\"sn\":5}", Content::WrongMembers},
        {"an array as the serial number", "{\"sn\":[\"T1\"]}", Content::WrongMembers},
        {"a text where an object is read", "{\"sn\":\"T1\",\"data\":\"notanobject\"}",
            Content::WrongMembers},
        {"numbers where objects and lists are read",
            "{\"sn\":\"T1\",\"data\":5,\"info\":5,\"list\":5,\"tasks\":5}", Content::WrongMembers},
    };
    return all;
}

// ---- What the host's callbacks heard: one recorder per export, reached through C callbacks
// of their own (the exported callbacks carry no state).

constexpr std::size_t kSlots = 1024;

struct Slot {
    testsupport::CallbackRecorder recorder;
    std::function<void(unsigned short, const char*)> record = recorder.callback();
    std::atomic<int> nullTexts {0};
};

std::vector<Slot>& hostSlots()
{
    static std::vector<Slot> all(kSlots);
    return all;
}

// The platform's wide text as UTF-8 bytes, each unit encoded as it stands: a lone surrogate or
// a value above U+10FFFF gives bytes that are not well-formed UTF-8, so that one check serves
// both families.
std::string wideAsUtf8(const wchar_t* text)
{
    std::string out;
    auto put = [&out](std::uint32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(c > 0x1FFFFF ? 0xF8 : 0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    for (const wchar_t* p = text; *p; ++p) {
        std::uint32_t c = std::uint32_t(*p);
        if constexpr (sizeof(wchar_t) == 2) {
            c &= 0xFFFF;
            const std::uint32_t next = std::uint32_t(p[1]) & 0xFFFF;
            if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++p;
            }
        }
        put(c);
    }
    return out;
}

template <std::size_t N> void narrowAt(unsigned short code, const char* text)
{
    Slot& slot = hostSlots()[N];
    if (!text)
        ++slot.nullTexts;
    slot.record(code, text ? text : "");
}

template <std::size_t N> void wideAt(unsigned short code, const wchar_t* text)
{
    Slot& slot = hostSlots()[N];
    if (!text)
        ++slot.nullTexts;
    slot.record(code, text ? wideAsUtf8(text).c_str() : "");
}

template <std::size_t... I> auto narrowCallbacks(std::index_sequence<I...>)
{
    return std::array<ExportCallback, sizeof...(I)> {{&narrowAt<I>...}};
}

template <std::size_t... I> auto wideCallbacks(std::index_sequence<I...>)
{
    return std::array<ExportCallbackW, sizeof...(I)> {{&wideAt<I>...}};
}

ExportCallback narrowCallback(std::size_t slot)
{
    static const auto all = narrowCallbacks(std::make_index_sequence<kSlots>());
    return all.at(slot);
}

ExportCallbackW wideCallback(std::size_t slot)
{
    static const auto all = wideCallbacks(std::make_index_sequence<kSlots>());
    return all.at(slot);
}

// ---- The exported functions, from the export list. Each shape is a type: a shape that the
// list gains fails to compile here until the test can call it.

using RequestFn = void (*)(const char*, ExportCallback);
using WideRequestFn = void (*)(const char*, ExportCallbackW);
using StdRequestFn = void (*)(const char*, ResultCallback);
using CallbackFn = void (*)(ExportCallback);
using WideCallbackFn = void (*)(ExportCallbackW);
using InitFn = int (*)(const char*, const char*);
using TextFn = void (*)(const char*);
using RunnerFn = void (*)(BoundOperation, const char*, ResultCallback, long long);
using Function = std::variant<RequestFn, WideRequestFn, StdRequestFn, CallbackFn, WideCallbackFn,
    InitFn, TextFn, RunnerFn>;

enum class Form {
    Asynchronous, // answers through the callback, at once or later
    Direct, // a blocking function that calls its operation and returns without waiting
    Blocking, // answers on the caller's thread before it returns
    Progress, // blocking, with progress codes before the final one
    Collector, // the collector's blocking form
};

// A blocking function of its own shape waits when its body runs a blocking loop or runner.
Form blockingForm(const std::string& body)
{
    return body.find("Blocking(") != std::string::npos
            || body.find("runBlocking") != std::string::npos
        ? Form::Blocking
        : Form::Direct;
}

struct Export {
    std::string name;
    Function function;
    Form form;
    std::string operation; // the module operation of an operation entry
    std::vector<unsigned short> progress; // codes a Progress form passes before its end
};

std::vector<Export> listedExports()
{
    std::vector<Export> all;
    auto add = [&all](const char* name, Function function, Form form, const char* operation = "",
                   std::vector<unsigned short> progress = {}) {
        all.push_back({name, function, form, operation, std::move(progress)});
    };
    // The forms an entry exports, by its columns.
#define HOSTILE_FN_ASYNC(Name, Body) add(#Name, &::Name, Form::Asynchronous);
#define HOSTILE_FN_UNICODE(Name, Body) add(#Name, &::Name, Form::Asynchronous);
#define HOSTILE_FN_BLOCKING(Name, Body) add(#Name, &::Name, blockingForm(#Body));
#define HOSTILE_FN_BLOCKING_CXX(Name, Body) add(#Name, &::Name, Form::Blocking);
#define HOSTILE_FN_HIDDEN(Name, Body)
#define HOSTILE_NARROW_CW(Static, Op) add(#Static, &::Static, Form::Asynchronous, #Op);
#define HOSTILE_NARROW_C(Static, Op) add(#Static, &::Static, Form::Asynchronous, #Op);
#define HOSTILE_NARROW_W(Static, Op)
#define HOSTILE_NARROW_HIDDEN(Static, Op)
#define HOSTILE_NARROW_NONE(Static, Op)
#define HOSTILE_WIDE_CW(Static, Op) add(#Static "W", &::Static##W, Form::Asynchronous, #Op);
#define HOSTILE_WIDE_W(Static, Op) add(#Static "W", &::Static##W, Form::Asynchronous, #Op);
#define HOSTILE_WIDE_C(Static, Op)
#define HOSTILE_WIDE_HIDDEN(Static, Op)
#define HOSTILE_WIDE_NONE(Static, Op)
#define HOSTILE_BLOCKING_FUNC(Name, Op) add(#Name, &::Name, Form::Blocking, #Op);
#define HOSTILE_BLOCKING_FUNC_STD(Name, Op) add(#Name, &::Name, Form::Blocking, #Op);
#define HOSTILE_BLOCKING_FEEDBACK(Name, Op) add(#Name, &::Name, Form::Blocking, #Op);
#define HOSTILE_BLOCKING_COLLECTOR(Name, Op) add(#Name, &::Name, Form::Collector, #Op);
#define HOSTILE_BLOCKING_NONE(Name, Op)
#define HOSTILE_MULTI_EXPORTED(Name, Op, Codes)                                                    \
    add(#Name, &::Name, Form::Progress, #Op, {TARSIC_EXPORT_UNPAREN Codes});
#define HOSTILE_MULTI_HIDDEN(Name, Op, Codes)

#define TARSIC_EXPORT_FN(Header, Ret, Name, Params, Body) HOSTILE_FN_##Header(Name, Body)
#define TARSIC_EXPORT_OP(Static, Getter, Operation, LogName, Forms, Blocking, Runner, Timeout)     \
    HOSTILE_NARROW_##Forms(Static, Operation) HOSTILE_WIDE_##Forms(Static, Operation)              \
        HOSTILE_BLOCKING_##Runner(Blocking, Operation)
#define TARSIC_EXPORT_MULTI(Name, Getter, Operation, Wait, Visibility, Codes)                      \
    HOSTILE_MULTI_##Visibility(Name, Operation, Codes)
#include "exportlist.def"
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_OP
#undef TARSIC_EXPORT_MULTI
    return all;
}

// The searches answer once per terminal that answers and have no end of their own; inside the
// test's namespace no terminal answers. (The blocking broadcast search ends its window with one
// time-out answer, so it is not among them.)
bool isSearch(const std::string& name)
{
    static const std::set<std::string> searches = {"zlSearchTerminalAsync",
        "zlSearchTerminalAsyncW", "zlSearchAppointIpAsync", "zlSearchAppointIpAsyncW",
        "SerchAppointIp", "zlSearchRangeIpAsync", "zlSearchRangeIpAsyncW", "SerchRangeIp"};
    return searches.count(name) > 0;
}

// Operations whose Parts have them ignore the request text, or read one that cannot be read as
// an empty request (the feedback switch then stops uploads), and answer success.
bool readsNoRequest(const Export& e)
{
    static const std::set<std::string> operations = {
        "getTimeZone", "getCustomerTpl", "getProgram", "cancelFunction", "uploadFeedBackFileState"};
    return operations.count(e.operation) > 0 || std::holds_alternative<CallbackFn>(e.function)
        || std::holds_alternative<WideCallbackFn>(e.function);
}

bool takesRequest(const Export& e)
{
    return std::holds_alternative<RequestFn>(e.function)
        || std::holds_alternative<WideRequestFn>(e.function)
        || std::holds_alternative<StdRequestFn>(e.function)
        || std::holds_alternative<RunnerFn>(e.function);
}

bool takesCallback(const Export& e)
{
    return !std::holds_alternative<InitFn>(e.function)
        && !std::holds_alternative<TextFn>(e.function);
}

// Asynchronous and direct forms check the callback before anything else (the two pings keep
// a line of their own).
bool logsNullCallback(const Export& e)
{
    return (e.form == Form::Asynchronous || e.form == Form::Direct) && e.name != "zlPing"
        && e.name != "ping";
}

bool answersNothing(const Export& e)
{
    return isSearch(e.name) || e.form == Form::Collector
        || std::holds_alternative<RunnerFn>(e.function);
}

template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Calls one export with one request, with the callback of its slot or with none. A runner is
// handed no operation.
void call(const Export& e, const char* text, bool withCallback, std::size_t slot)
{
    const ExportCallback narrow = withCallback ? narrowCallback(slot) : nullptr;
    const ExportCallbackW wide = withCallback ? wideCallback(slot) : nullptr;
    const ResultCallback result = withCallback ? ResultCallback(hostSlots()[slot].record) : nullptr;
    std::visit(Overloaded {
                   [&](RequestFn f) { f(text, narrow); },
                   [&](WideRequestFn f) { f(text, wide); },
                   [&](StdRequestFn f) { f(text, result); },
                   [&](CallbackFn f) { f(narrow); },
                   [&](WideCallbackFn f) { f(wide); },
                   [&](InitFn f) { f(text, text); },
                   [&](TextFn f) { f(text); },
                   [&](RunnerFn f) { f(BoundOperation(), text, result, 200); },
               },
        e.function);
}

bool listedCode(unsigned short code)
{
    static const std::set<unsigned short> codes = {
#define TARSIC_CODE(name, value, text) value,
#define TARSIC_CODE_UNTEXTED(name, value) value,
#include "errortext/errorcodes.def"
#undef TARSIC_CODE
#undef TARSIC_CODE_UNTEXTED
    };
    return codes.count(code) > 0;
}

// ---- A crash names the call: the child that runs the table writes each call's label into a
// file that the parent reads when the child did not pass.

class CallTrace {
public:
    static constexpr const char* variable = "TARSIC_HOSTILE_TRACE";

    static void open()
    {
        if (const char* path = std::getenv(variable))
            fd() = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    static void at(const std::string& label)
    {
        if (fd() < 0)
            return;
        [[maybe_unused]] const int cut = ::ftruncate(fd(), 0);
        [[maybe_unused]] const ssize_t n = ::pwrite(fd(), label.data(), label.size(), 0);
    }

private:
    static int& fd()
    {
        static int value = -1;
        return value;
    }
};

// Counts the CALLBACK_IS_NULL lines the SDK logs.
class NullCallbackLines : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(this->mutex_);
        return m_count;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        const std::string_view text(msg.payload.data(), msg.payload.size());
        if (text.find("CALLBACK_IS_NULL") != std::string_view::npos)
            ++m_count;
    }
    void flush_() override { }

private:
    std::size_t m_count = 0;
};

class ExportHostileInput : public ::testing::Test {
protected:
    // The child's gtest failure messages and sanitizer reports: the SDK's console lines fill its
    // output long before them. A gtest block runs from a "Failure" line to the next line of
    // gtest's own, a sanitizer's from its "Sanitizer" headline to its "SUMMARY" line.
    static std::string failureBlocks(const std::string& output)
    {
        std::istringstream lines(output);
        std::string line;
        std::string blocks;
        enum class Block { None, Test, Sanitizer } block = Block::None;
        while (std::getline(lines, line)) {
            if (line.find(": Failure") != std::string::npos)
                block = Block::Test;
            else if (line.find("Sanitizer: ") != std::string::npos
                && line.rfind("SUMMARY: ", 0) != 0)
                block = Block::Sanitizer;
            else if (block == Block::Test && line.rfind("[", 0) == 0)
                block = Block::None;
            if (block != Block::None && blocks.size() < 40000)
                blocks += line.substr(0, 1000) + "\n";
            if (block == Block::Sanitizer && line.rfind("SUMMARY: ", 0) == 0)
                block = Block::None;
        }
        return blocks.empty() ? output.substr(output.size() > 20000 ? output.size() - 20000 : 0)
                              : blocks;
    }

    // Runs the test again in a network namespace of its own (the searches broadcast); true
    // inside it. Outside, a failed run names the call that was running when it ended.
    bool insideNamespace()
    {
        if (testsupport::insideNetworkNamespace()) {
            CallTrace::open();
            return true;
        }
        testsupport::TempDir dir;
        const std::string trace = dir.file("trace");
        ::setenv(CallTrace::variable, trace.c_str(), 1);
        const testsupport::NetnsRun run = testsupport::rerunCurrentTestInNetworkNamespace();
        ::unsetenv(CallTrace::variable);
        if (!run.available) {
            ADD_FAILURE() << "network namespaces unavailable: " << run.reason;
            return false;
        }
        EXPECT_EQ(run.exitCode, 0)
            << "last call begun: " << testsupport::readWholeFile(trace) << "\n"
            << failureBlocks(run.output);
        return false;
    }

    // The SDK's log in a file only (a console copy of the deep requests would be gigabytes), at
    // the SDK's own level; an initialisation keeps a log that is already open.
    void startLog()
    {
        ASSERT_TRUE(
            SpdLogger::init(m_root.file("tarsiccore.log"), 10, 2, LogLevel::Debug, nullptr, false));
        SpdLogger::getSpdLog()->sinks().push_back(m_nullLines);
    }

    // The SDK under a temporary root.
    void start()
    {
        ASSERT_EQ(TarsicCoreAsync::zlInit(m_root.path().c_str(), "credentials"), 0);
        // A blocking export left without an answer costs a fraction of a second.
        testhooks::setTimeoutOverride(200);
    }

    void TearDown() override { testhooks::setTimeoutOverride(0); }

    testsupport::TempDir m_root;
    std::shared_ptr<NullCallbackLines> m_nullLines = std::make_shared<NullCallbackLines>();
};

TEST_F(ExportHostileInput, EveryExportAnswersHostileRequestsByItsFormsRule)
{
    if (!insideNamespace())
        return;
    startLog();
    start();
    const std::vector<Export> exports = listedExports();
    ASSERT_LT(exports.size(), kSlots);
    std::vector<std::size_t> heard(exports.size(), 0);
    std::size_t called = 0;

    // Each answer of call `label`, as the rules above ask.
    const auto check = [&](const Export& e, const HostileRequest* r, bool deep,
                           const std::vector<testsupport::RecordedAnswer>& answers,
                           std::thread::id caller) {
        const std::string label = e.name + (r ? " with " + r->label : "");
        std::size_t finals = 0;
        for (std::size_t k = 0; k < answers.size(); ++k) {
            const testsupport::RecordedAnswer& a = answers[k];
            EXPECT_TRUE(listedCode(a.code)) << label << " answered " << a.code;
            EXPECT_TRUE(a.code == 0 || !a.text.empty())
                << label << " answered " << a.code << " without a text";
            EXPECT_TRUE(Utf8Text::isWellFormed(a.text))
                << label << " answered " << a.code << " with an ill-formed text";
            if (r && r->content == Content::NoJson && !readsNoRequest(e)) {
                EXPECT_NE(a.code, 0) << label << " answered success: " << a.text.substr(0, 200);
            }
            if (deep) {
                EXPECT_EQ(a.code, ERR_JSON_EXCEPTION) << label;
                EXPECT_EQ(a.text, JsonDepth::tooDeepText()) << label;
            }
            if (e.form != Form::Asynchronous && e.form != Form::Direct) {
                EXPECT_EQ(a.thread, caller) << label << " answered on another thread";
            }
            const bool progress
                = std::find(e.progress.begin(), e.progress.end(), a.code) != e.progress.end();
            if (!progress || e.form != Form::Progress) {
                ++finals;
            } else {
                EXPECT_EQ(finals, 0u) << label << " passed progress after its final answer";
            }
        }
        if (answersNothing(e)) {
            EXPECT_EQ(answers.size(), 0u) << label << " answered " << answers.front().code << " "
                                          << answers.front().text.substr(0, 200);
        } else {
            EXPECT_EQ(finals, 1u) << label << " answered " << finals << " times";
        }
    };

    ASSERT_TRUE(testsupport::runOnStack(256 * 1024, [&] {
        const std::thread::id caller = std::this_thread::get_id();
        for (std::size_t i = 0; i < exports.size(); ++i) {
            const Export& e = exports[i];
            if (!takesCallback(e))
                continue;
            Slot& slot = hostSlots()[i];
            const auto run = [&](const HostileRequest* r) {
                const char* text = r ? r->text : nullptr;
                const std::string label = e.name + (r ? " with " + r->label : "");
                // A text nested too deep is answered 16 whatever the export; checking and
                // masking its 400 KB can outlast the short bound under a sanitizer on a busy
                // machine, so its answer is awaited longer.
                const bool deep = text && JsonDepth::exceeds(text, JsonDepth::limit);
                testhooks::setTimeoutOverride(deep ? 20000 : 200);
                CallTrace::at(label + " and a callback");
                const std::size_t before = slot.recorder.count();
                call(e, text, true, i);
                ++called;
                // Asynchronous answers may come from the SDK's threads.
                if (!answersNothing(e) && (e.form == Form::Asynchronous || e.form == Form::Direct))
                    slot.recorder.waitFor(before + 1, 5s);
                std::vector<testsupport::RecordedAnswer> answers = slot.recorder.all();
                answers.erase(answers.begin(), answers.begin() + std::ptrdiff_t(before));
                heard[i] += answers.size();
                check(e, r, deep, answers, caller);

                CallTrace::at(label + " and no callback");
                const std::size_t nullLines = m_nullLines->count();
                call(e, text, false, i);
                ++called;
                if (logsNullCallback(e)) {
                    EXPECT_EQ(m_nullLines->count(), nullLines + 1)
                        << label << " and no callback did not log CALLBACK_IS_NULL once";
                }
            };
            if (takesRequest(e)) {
                for (const HostileRequest& r : hostileRequests())
                    run(&r);
            } else {
                run(nullptr);
            }
        }
    }));
    CallTrace::at("the wait for answers after the last call");
    // Nothing answers twice later: the first wait gives late answers time to come.
    bool quiet = true;
    for (std::size_t i = 0; i < exports.size(); ++i) {
        const Slot& slot = hostSlots()[i];
        EXPECT_TRUE(slot.recorder.staysAt(heard[i], quiet ? 500ms : 0ms))
            << exports[i].name << " answered " << slot.recorder.count() - heard[i]
            << " times after its calls";
        quiet = false;
        EXPECT_EQ(slot.nullTexts.load(), 0) << exports[i].name << " answered a null text";
    }
    EXPECT_GT(called, 20000u);
}

// The initialisation and platform functions take texts, not requests: each hostile text as the
// root, the credentials and the platform or language, before the first initialisation that
// succeeds and after it. An empty root is refused; every result is a code of the list; the SDK
// then still answers.
TEST_F(ExportHostileInput, InitialisationAndPlatformFunctionsTakeHostileTexts)
{
    if (!insideNamespace())
        return;
    // Roots that are no folder names are folders below the working folder.
    testsupport::TempDir work;
    ASSERT_EQ(::chdir(work.path().c_str()), 0);
    startLog();
    const std::vector<Export> exports = listedExports();
    std::size_t initialisations = 0, texts = 0;
    const auto callAll = [&] {
        for (const Export& e : exports) {
            for (const HostileRequest& r : hostileRequests()) {
                const std::string label = e.name + " with " + r.label;
                CallTrace::at(label);
                if (const auto* init = std::get_if<InitFn>(&e.function)) {
                    const int code = (*init)(r.text, r.text);
                    ++initialisations;
                    EXPECT_TRUE(code >= 0 && code <= 0xFFFF && listedCode(code))
                        << label << " returned " << code;
                    if (!r.text || !*r.text) {
                        EXPECT_EQ(code, ERR_LOG_START_FAILED) << label;
                    }
                } else if (const auto* text = std::get_if<TextFn>(&e.function)) {
                    (*text)(r.text);
                    ++texts;
                }
            }
        }
    };
    callAll();
    start();
    callAll();
    EXPECT_GT(initialisations, 0u);
    EXPECT_GT(texts, 0u);

    CallTrace::at("zlPing and zlGetTimeZoneAsync after the hostile initialisations");
    ::zlPing(narrowCallback(0));
    ::zlGetTimeZoneAsync("{}", narrowCallback(1));
    ASSERT_EQ(hostSlots()[0].recorder.count(), 1u);
    EXPECT_EQ(hostSlots()[0].recorder.at(0).text, "pong");
    ASSERT_EQ(hostSlots()[1].recorder.count(), 1u);
    EXPECT_EQ(hostSlots()[1].recorder.at(0).code, 0);
    ASSERT_EQ(::chdir("/"), 0);
}

} // namespace
