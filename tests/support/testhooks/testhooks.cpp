#include "testhooks.h"

#include "ownthreads/faultpoint.h"
#include "ownthreads/testhooks.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// Each loaded SDK library's path with its name ("tarsiccore"), as the loader lists them.
int addSdkLibrary(dl_phdr_info* info, size_t, void* data)
{
    static const char* const libraries[] = {"zlcommon", "tarsiccommon", "tarsiccore"};
    const std::string path = info->dlpi_name ? info->dlpi_name : "";
    const std::string file = path.substr(path.rfind('/') + 1);
    for (const char* library : libraries) {
        if (file.rfind(std::string("lib") + library + ".so", 0) == 0)
            static_cast<std::vector<std::pair<std::string, std::string>>*>(data)->emplace_back(
                path, library);
    }
    return 0;
}

// The loaded SDK libraries that are shipped copies, whose hooks do nothing: each test copy
// names itself (testhookspresent.cpp), a shipped one does not.
std::string shippedCopies()
{
    std::vector<std::pair<std::string, std::string>> loaded;
    dl_iterate_phdr(&addSdkLibrary, &loaded);
    std::string shipped;
    for (const auto& [path, library] : loaded) {
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        const bool copy
            = handle && dlsym(handle, ("tarsic_testhooks_copy_" + library).c_str()) != nullptr;
        if (handle)
            dlclose(handle);
        if (!copy)
            shipped += " " + path;
    }
    return shipped;
}

// A hook that the SDK would never call passes a test that depends on it by doing nothing, so
// a setter ends the program instead: when a shipped library was loaded (LD_LIBRARY_PATH comes
// before a test program's RUNPATH; a program linked against the shipped libraries), or when
// the program's own definition is not the one the libraries' references find (no library the
// program linked refers to the hook, so the program does not export it).
void requireReachable(const char* setter, const char* hookName, const void* definition)
{
    const std::string shipped = shippedCopies();
    if (!shipped.empty()) {
        std::fprintf(stderr,
            "%s: the program loaded the shipped%s, whose test hooks do nothing; a test program "
            "links the libraries' test copies (lib/testhooks/ of the build)\n",
            setter, shipped.c_str());
        std::abort();
    }
    if (dlsym(RTLD_DEFAULT, hookName) != definition) {
        std::fprintf(stderr,
            "%s: no loaded library refers to %s through this program's definition, so the hook "
            "would never be called\n",
            setter, hookName);
        std::abort();
    }
}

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
    requireReachable("faultpoint::setHook", "tarsic_testhook_fault",
        reinterpret_cast<const void*>(&tarsic_testhook_fault));
    faultHook().set(std::move(hook));
}

void testhooks::setTimeoutOverride(std::int64_t overrideMs)
{
    requireReachable("testhooks::setTimeoutOverride", "tarsic_testhook_timeout_override",
        reinterpret_cast<const void*>(&tarsic_testhook_timeout_override));
    g_timeoutOverride = overrideMs > 0 ? overrideMs : 0;
}

void testhooks::setFolderEntryHook(std::function<void(const std::string& name)> hook)
{
    requireReachable("testhooks::setFolderEntryHook", "tarsic_testhook_folder_entry",
        reinterpret_cast<const void*>(&tarsic_testhook_folder_entry));
    folderEntryHook().set(std::move(hook));
}
