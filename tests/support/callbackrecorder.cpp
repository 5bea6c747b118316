#include "callbackrecorder.h"

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace testsupport {

std::function<void(unsigned short, const char*)> CallbackRecorder::callback() const
{
    auto state = m_state;
    return [state](unsigned short code, const char* text) {
        RecordedAnswer a;
        a.code = code;
        a.text = text ? text : "";
        a.thread = std::this_thread::get_id();
        a.threadName = currentThreadName();
        a.at = std::chrono::steady_clock::now();
        // Signalled under the lock: a waiter that wakes may end the test at once.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->answers.push_back(std::move(a));
        state->cv.notify_all();
    };
}

std::size_t CallbackRecorder::count() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->answers.size();
}

RecordedAnswer CallbackRecorder::at(std::size_t index) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return index < m_state->answers.size() ? m_state->answers[index] : RecordedAnswer {};
}

std::vector<RecordedAnswer> CallbackRecorder::all() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->answers;
}

bool CallbackRecorder::waitFor(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->cv.wait_for(lock, timeout, [&] { return m_state->answers.size() >= count; });
}

bool CallbackRecorder::waitForAnswer(const std::function<bool(const RecordedAnswer&)>& matches,
    std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    std::size_t looked = 0;
    return m_state->cv.wait_for(lock, timeout, [&] {
        for (; looked < m_state->answers.size(); ++looked)
            if (matches(m_state->answers[looked]))
                return true;
        return false;
    });
}

bool CallbackRecorder::staysAt(std::size_t count, std::chrono::milliseconds time) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return !m_state->cv.wait_for(lock, time, [&] { return m_state->answers.size() > count; })
        && m_state->answers.size() == count;
}

std::string CallbackRecorder::currentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

#if defined(__SANITIZE_THREAD__) // gcc
#define TESTSUPPORT_THREAD_SANITIZER 1
#elif defined(__has_feature) // clang
#if __has_feature(thread_sanitizer)
#define TESTSUPPORT_THREAD_SANITIZER 1
#endif
#endif

namespace {

// ThreadSanitizer starts a thread of its own beside the first thread a process creates, and in
// a forked child once more: a count taken before the code under test starts its first thread
// would grow by it. One thread started and joined before the first count of each process
// brings those threads in at once.
void settleSanitizerThreads()
{
#ifdef TESTSUPPORT_THREAD_SANITIZER
    static std::atomic<pid_t> settledIn {0};
    if (settledIn == ::getpid())
        return;
    std::thread([] {}).join();
    settledIn = ::getpid();
#endif
}

} // namespace

std::vector<std::string> processThreadNames()
{
    settleSanitizerThreads();
    std::vector<std::string> names;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

std::size_t countThreadsNamed(const std::string& name)
{
    std::size_t n = 0;
    for (const auto& t : processThreadNames())
        if (t == name)
            ++n;
    return n;
}

namespace {

CallbackRecorder g_hostRecorders[16];
// An SDK thread may record into a slot while the test gives the slot a fresh recorder.
std::mutex g_hostRecordersMutex;

} // namespace

CallbackRecorder& hostRecorder(int slot)
{
    return g_hostRecorders[slot];
}

std::function<void(unsigned short, const char*)> hostRecorderCallback(int slot)
{
    std::lock_guard<std::mutex> lock(g_hostRecordersMutex);
    return g_hostRecorders[slot].callback();
}

void resetHostRecorder(int slot)
{
    CallbackRecorder fresh;
    std::lock_guard<std::mutex> lock(g_hostRecordersMutex);
    g_hostRecorders[slot] = fresh;
}

} // namespace testsupport
