#pragma once

// Looks up an exported function of libtarsiccore by its name, for tests that check which forms
// the library exports and call them as a host would.

#include <dlfcn.h>

#include <string>

namespace testsupport {

// The symbol of that name when libtarsiccore defines it (a symbol of another library with the
// same name does not count), else null.
inline void* exported(const std::string& name)
{
    void* symbol = ::dlsym(RTLD_DEFAULT, name.c_str());
    Dl_info info {};
    if (!symbol || !::dladdr(symbol, &info) || !info.dli_fname)
        return nullptr;
    return std::string(info.dli_fname).find("libtarsiccore.so") != std::string::npos ? symbol
                                                                                     : nullptr;
}

} // namespace testsupport
