// A host may still call an export while its process exits: from an exit handler or a static
// destructor of its own that runs after the SDK's statics are gone (it was registered before
// zlInit, as a host's global object is made before it), or inside an answer an SDK thread gives
// meanwhile. Each such call answers as before initialisation (code 1, once, on the caller's
// thread; zlPing and ping not at all; zlInit and init return 1) and the process ends with the
// code it gave exit(). Every asynchronous function of the export list and the blocking ones of
// their own shape are called so, in a child process that ends by exit() after a search began.
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "errortext/errortext.h"
#include "netns.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

thread_local int t_answers = 0;
thread_local int t_wrongAnswers = 0;

void onAnswer(unsigned short code, const char*)
{
    ++t_answers;
    if (code != ERR_COMMON)
        ++t_wrongAnswers;
}

int g_failures = 0;

void expectOneAnswer(const char* name, int answers, int wrong)
{
    if (answers != 1 || wrong != 0) {
        std::fprintf(
            stderr, "%s after the SDK's end: %d answers, %d not code 1\n", name, answers, wrong);
        ++g_failures;
    }
}

// Calls fn(request, onAnswer) and checks its one answer.
template <class Fn> void callWithRequest(const char* name, Fn fn)
{
    t_answers = t_wrongAnswers = 0;
    fn("{\"sn\":\"T1\"}", &onAnswer);
    expectOneAnswer(name, t_answers, t_wrongAnswers);
}

template <class Fn> void callWithoutRequest(const char* name, Fn fn)
{
    t_answers = t_wrongAnswers = 0;
    fn(&onAnswer);
    expectOneAnswer(name, t_answers, t_wrongAnswers);
}

void callEveryExport()
{
#define TARSIC_EXPORT_FN(Header, Ret, Name, Params, Body)
#define TARSIC_EXPORT_MULTI(Name, Getter, Operation, Wait, Visibility, Codes)
#define CALL_AT_EXIT_CW(Static) callWithRequest(#Static, &::Static);
#define CALL_AT_EXIT_C(Static) callWithRequest(#Static, &::Static);
#define CALL_AT_EXIT_W(Static)
#define CALL_AT_EXIT_HIDDEN(Static)
#define CALL_AT_EXIT_NONE(Static)
#define TARSIC_EXPORT_OP(Static, Getter, Operation, LogName, Forms, Blocking, Runner, Timeout)     \
    CALL_AT_EXIT_##Forms(Static)
#include "exportlist.def"
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_MULTI
#undef TARSIC_EXPORT_OP

    // The functions of their own shape that reach the core, the store or the search.
    callWithRequest("zlLoginAsync", &zlLoginAsync);
    callWithRequest("zlGetTerminalInfoAsync", &zlGetTerminalInfoAsync);
    callWithRequest("zlSetTerminalInfoAsync", &zlSetTerminalInfoAsync);
    callWithRequest("zlSearchAppointIpAsync", &zlSearchAppointIpAsync);
    callWithoutRequest("zlSearchTerminalAsync", &zlSearchTerminalAsync);
    callWithoutRequest("zlFindAllTerminalsAsync", &zlFindAllTerminalsAsync);
    callWithRequest("getVolume", &getVolume);
    callWithRequest("loginTerminal", &loginTerminal);
    callWithRequest("disconnectFromTerminal", &disconnectFromTerminal);
    callWithRequest("startTransferProgram", &startTransferProgram);
    callWithoutRequest("serchTerminal", &serchTerminal);
    zlSetPlatform("linux");
    setPlatform("linux");
    t_answers = 0;
    zlPing(&onAnswer);
    ping(&onAnswer);
    if (t_answers != 0) {
        std::fprintf(stderr, "ping answered after the SDK's end\n");
        ++g_failures;
    }
    const std::string root = std::getenv("CALLS_AT_EXIT_ROOT");
    const int inits[] = {zlInit(root.c_str(), "{}"), init(root.c_str(), "{}")};
    for (int code : inits) {
        if (code != ERR_COMMON) {
            std::fprintf(stderr, "an initialisation after the SDK's end returned %d\n", code);
            ++g_failures;
        }
    }
    std::fflush(stderr);
    // The code the test reads; what exit() still runs after this handler is the SDK's own.
    if (g_failures)
        ::_exit(3);
}

void onSearch(unsigned short, const char*) { }

} // namespace

TEST(CallsAtExit, EveryExportAnswersAsBeforeInitialisationOnceTheSdkHasEnded)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir dir;
    ::setenv("CALLS_AT_EXIT_ROOT", dir.path().c_str(), 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60);
        // Registered before the SDK's statics are made, so it runs after they are destroyed.
        std::atexit(&callEveryExport);
        if (zlInit(dir.path().c_str(), "{}") != 0)
            ::_exit(2);
        zlSearchTerminalAsync(&onSearch); // a search still running at exit
        std::exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 5) << "2: zlInit failed, 3: a call at exit answered wrongly";
}

// An SDK thread of the host (here one that initialises again and again, as a host does from an
// answer) is inside zlInit while the host's main returns: the initialisation either ends before
// the core does or starts nothing (no start-up thread, no module is made once the core's end
// has begun), and the process ends with its code.
TEST(CallsAtExit, AnInitialisationRacingTheCoresEndStartsNothingAfterIt)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir dir;
    for (int round = 0; round < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(60);
            const std::string root = dir.path();
            if (zlInit(root.c_str(), "{}") != 0)
                ::_exit(2);
            static std::atomic<int> inits {0};
            std::thread([root] {
                for (;;) {
                    zlInit(root.c_str(), "{}");
                    ++inits;
                }
            }).detach();
            while (inits.load() < 1 + round)
                std::this_thread::yield();
            std::exit(5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status))
            << "round " << round << ": the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 5) << "round " << round;
    }
}
