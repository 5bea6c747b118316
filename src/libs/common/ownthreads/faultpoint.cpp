/*
 * Holds one process-wide hook behind a mutex, with an atomic flag beside it so that a point
 * reached while no hook is set takes no lock.
 */
#include "ownthreads/faultpoint.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace faultpoint {

namespace {

std::atomic<bool> g_set {false};
std::mutex g_mutex;
std::shared_ptr<std::function<void(const char*)>> g_hook;

} // namespace

void reach(const char* name)
{
    if (!g_set.load(std::memory_order_acquire))
        return;
    std::shared_ptr<std::function<void(const char*)>> hook;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_hook;
    }
    // The local copy keeps the hook alive although setHook() may replace it meanwhile, and with
    // the mutex free the hook may call setHook() itself.
    if (hook && *hook)
        (*hook)(name);
}

void setHook(std::function<void(const char* name)> hook)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hook = hook ? std::make_shared<std::function<void(const char*)>>(std::move(hook)) : nullptr;
    g_set = static_cast<bool>(g_hook);
}

} // namespace faultpoint
