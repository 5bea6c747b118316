#include "testhooks.h"

#include "ownthreads/faultpoint.h"
#include "ownthreads/testhooks.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#define TESTHOOK_EXPORT __attribute__((visibility("default")))

namespace {

// A hook is copied out under the lock and called outside it: a hook may set hooks itself.
template <class Fn> class HookSlot {
public:
    void set(Fn fn)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fn = fn ? std::make_shared<Fn>(std::move(fn)) : nullptr;
        m_set = static_cast<bool>(m_fn);
    }
    std::shared_ptr<Fn> get()
    {
        if (!m_set.load(std::memory_order_acquire))
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fn;
    }

private:
    std::atomic<bool> m_set {false};
    std::mutex m_mutex;
    std::shared_ptr<Fn> m_fn;
};

// They live to the end of the process: an SDK thread may reach a point while it exits.
HookSlot<std::function<void(const char*)>>& faultHook()
{
    static auto* slot = new HookSlot<std::function<void(const char*)>>;
    return *slot;
}

HookSlot<std::function<void(const std::string&)>>& folderEntryHook()
{
    static auto* slot = new HookSlot<std::function<void(const std::string&)>>;
    return *slot;
}

std::atomic<long long> g_timeoutOverride {0};

} // namespace

extern "C" TESTHOOK_EXPORT void tarsic_testhook_fault(const char* name)
{
    if (auto hook = faultHook().get())
        (*hook)(name);
}

extern "C" TESTHOOK_EXPORT long long tarsic_testhook_timeout_override(void)
{
    return g_timeoutOverride.load();
}

extern "C" TESTHOOK_EXPORT void tarsic_testhook_folder_entry(const char* name)
{
    if (auto hook = folderEntryHook().get())
        (*hook)(name);
}

void faultpoint::setHook(std::function<void(const char* name)> hook)
{
    faultHook().set(std::move(hook));
}

void testhooks::setTimeoutOverride(std::int64_t overrideMs)
{
    g_timeoutOverride = overrideMs > 0 ? overrideMs : 0;
}

void testhooks::setFolderEntryHook(std::function<void(const std::string& name)> hook)
{
    folderEntryHook().set(std::move(hook));
}
