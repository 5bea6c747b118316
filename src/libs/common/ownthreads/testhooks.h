#pragma once

// Points where a test looks into or changes the SDK's runs. The libraries only refer to these
// functions weakly and never define them: the test hook library (tests/support/testhooks)
// does, and only test programs link it. In any other process each is absent and its point does
// nothing. Neither this header nor the test hook library is installed.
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
