#pragma once

// Runs a piece of a test on a thread of its own with a stack of the given size, as the threads
// of some hosts have (a JNI or .NET worker, a thread a host made with a small stack), and waits
// for it. A recursion the code under test should not have overflows there first:
//
//   testsupport::runOnStack(256 * 1024, [&] { LogMask::maskSecrets(deepText); });

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace testsupport {

// False when the thread could not be started (body then did not run).
inline bool runOnStack(std::size_t stackBytes, const std::function<void()>& body)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    const bool started
        = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)) == 0;
    pthread_attr_destroy(&attr);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

} // namespace testsupport
