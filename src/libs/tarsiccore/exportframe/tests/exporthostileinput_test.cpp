// Every narrow export (the asynchronous C functions and the blocking ones that hand the host a
// C callback) answers a hostile request with well-formed UTF-8, whatever bytes the request held:
// hosts that decode strictly (Java, C#) must be able to read every answer.

#include "exportframe/exportframe.h"
#include "exportframe/exportmacros.h"
#include "tarsiccoreasync/tarsiccoreasync.h"
#include "utf8text/utf8text.h"

#include "netns.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using ExportFunction = void (*)(const char* data, ExportCallback callback);

struct Answer {
    unsigned short code;
    std::string text;
};

std::mutex g_mutex;
std::condition_variable g_answered;
std::vector<Answer> g_answers;

void record(unsigned short code, const char* text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answers.push_back({code, text ? text : ""});
    g_answered.notify_all();
}

// The names of the list's narrow functions that take (request, C callback).
std::vector<std::string> narrowExports()
{
    std::vector<std::string> names;
    const std::string takesRequest = "(const char* data, ExportCallback callback)";
#define TARSIC_EXPORT_FN(Header, Ret, Name, Params, Body)                                          \
    if ((std::string(#Header) == "ASYNC" || std::string(#Header) == "BLOCKING")                    \
        && std::string(#Params) == takesRequest)                                                   \
        names.push_back(#Name);
#define TARSIC_EXPORT_OP(Static, Getter, Operation, LogName, Forms, Blocking, Runner, Timeout)     \
    {                                                                                              \
        const std::string forms = #Forms, runner = #Runner;                                        \
        if (forms == "CW" || forms == "C")                                                         \
            names.push_back(#Static);                                                              \
        if (runner == "FUNC")                                                                      \
            names.push_back(#Blocking);                                                            \
    }
#define TARSIC_EXPORT_MULTI(Name, Getter, Operation, Wait, Visibility, Codes)                      \
    if (std::string(#Visibility) == "EXPORTED")                                                    \
        names.push_back(#Name);
#include "exportlist.def"
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_OP
#undef TARSIC_EXPORT_MULTI
    return names;
}

TEST(ExportHostileInput, EveryNarrowAnswerIsWellFormedUtf8)
{
    // Requests are refused before anything is sent, but nothing here may reach a real network.
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir root;
    ASSERT_EQ(TarsicCoreAsync::zlInit(root.path().c_str(), "credentials"), 0);
    // A blocking export that leaves a request unanswered costs half a second, not its own wait.
    ExportFrame::setTimeoutOverride(500);
    void* library = dlopen("libtarsiccore.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);

    const std::vector<std::string> requests = {
        "{\"sn\":\"\xff\xfe\xc0\xaf\"}",
        "\xff\xfe\xfd\x80\xc3",
        "{\"sn\":\"T1\",\"\xc3\":1}",
    };
    const std::vector<std::string> names = narrowExports();
    ASSERT_GT(names.size(), 150u);
    std::size_t answered = 0;
    for (const std::string& name : names) {
        const auto function = reinterpret_cast<ExportFunction>(dlsym(library, name.c_str()));
        ASSERT_NE(function, nullptr) << name;
        for (const std::string& request : requests) {
            {
                std::lock_guard<std::mutex> lock(g_mutex);
                g_answers.clear();
            }
            function(request.c_str(), &record);
            std::unique_lock<std::mutex> lock(g_mutex);
            g_answered.wait_for(lock, std::chrono::milliseconds(300), [] { return !g_answers.empty(); });
            for (const Answer& a : g_answers) {
                EXPECT_TRUE(Utf8Text::isWellFormed(a.text))
                    << name << " answered " << a.code << " with ill-formed text";
            }
            answered += g_answers.empty() ? 0 : 1;
        }
    }
    // Nearly every export refuses at once; the few that answer nothing for such a request are
    // the searches' result windows and the like.
    EXPECT_GT(answered, names.size() * requests.size() * 9 / 10);
    ExportFrame::setTimeoutOverride(0);
}

} // namespace
