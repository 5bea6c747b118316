#pragma once

// Points where a test looks into or changes the SDK's runs. Each library's code is linked twice:
// the shipped library binds these functions to its own hidden definitions that do nothing
// (testhooksabsent.cpp), so that nothing outside it can reach them; the test programs' copy
// (lib/testhooks/ of the build) refers to them weakly, and the test hook library
// (tests/support/testhooks) defines them. Neither this header nor the test copy is installed.
extern "C" {
// Called at a named fault point; the hook may throw to stop the run's thread there.
__attribute__((weak)) void tarsic_testhook_fault(const char* name);
// A time-out in milliseconds that replaces every blocking export's own; 0: none.
__attribute__((weak)) long long tarsic_testhook_timeout_override(void);
// Called with each entry's name as the program folder cleaner comes to it.
__attribute__((weak)) void tarsic_testhook_folder_entry(const char* name);
}

namespace testhook {

inline void fault(const char* name)
{
    if (tarsic_testhook_fault)
        tarsic_testhook_fault(name);
}

inline long long timeoutOverride()
{
    return tarsic_testhook_timeout_override ? tarsic_testhook_timeout_override() : 0;
}

inline void folderEntry(const char* name)
{
    if (tarsic_testhook_folder_entry)
        tarsic_testhook_folder_entry(name);
}

} // namespace testhook
