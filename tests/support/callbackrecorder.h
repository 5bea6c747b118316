#pragma once

// Records the answers a ResultCallback-shaped callback receives, with the thread each came on,
// and lets a test wait for them:
//
//   testsupport::CallbackRecorder rec;
//   helper.request(record, rec.callback());
//   ASSERT_TRUE(rec.waitFor(1, 2s));
//   EXPECT_EQ(rec.at(0).code, 0);

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct RecordedAnswer {
    unsigned short code = 0;
    std::string text;
    std::thread::id thread;
    std::string threadName;
    std::chrono::steady_clock::time_point at;
};

class CallbackRecorder {
public:
    CallbackRecorder()
        : m_state(std::make_shared<State>())
    {
    }

    // A callback that records into this recorder; it stays valid after the recorder is gone.
    std::function<void(unsigned short, const char*)> callback() const;

    std::size_t count() const;
    RecordedAnswer at(std::size_t index) const;
    std::vector<RecordedAnswer> all() const;
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout) const;
    // True once an answer for which matches() holds has arrived (one that ends a run, say).
    bool waitForAnswer(const std::function<bool(const RecordedAnswer&)>& matches,
        std::chrono::milliseconds timeout) const;
    // True when no further answer arrives within the given time.
    bool staysAt(std::size_t count, std::chrono::milliseconds time) const;

    static std::string currentThreadName();

private:
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable cv;
        std::vector<RecordedAnswer> answers;
    };
    std::shared_ptr<State> m_state;
};

// The recorder of slot 0..15 and a C callback (the exported functions' shape, which carries no
// state) that records into it; a test gives a slot a fresh recorder with resetHostRecorder.
CallbackRecorder& hostRecorder(int slot);
std::function<void(unsigned short, const char*)> hostRecorderCallback(int slot);
void resetHostRecorder(int slot);
template <int Slot> void hostCallback(unsigned short code, const char* data)
{
    hostRecorderCallback(Slot)(code, data);
}

// Names of the threads of this process (from /proc/self/task), for thread-count checks.
std::vector<std::string> processThreadNames();
std::size_t countThreadsNamed(const std::string& name);

} // namespace testsupport
