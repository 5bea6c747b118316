#pragma once

// Runs body(0) to body(count - 1) on threads of their own that start at one moment (each waits
// until all are running), and joins them: for two runs that must meet, such as two downloads to
// one name.
//
//   testsupport::runTogether(2, [&](int i) { codes[i] = download(urls[i], target); });

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace testsupport {

inline void runTogether(int count, const std::function<void(int)>& body)
{
    std::atomic<int> ready {0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < count) { }
            body(i);
        });
    }
    for (std::thread& t : threads)
        t.join();
}

} // namespace testsupport
