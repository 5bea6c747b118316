#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What a test sets through the libraries' test hooks (ownthreads/testhooks.h); the fault
// points' hook is faultpoint::setHook (ownthreads/faultpoint.h).
namespace testhooks {

// Every blocking export waits overrideMs instead of its own time-out (first waits and later
// waits alike); 0 or less restores the exports' own values.
__attribute__((visibility("default"))) void setTimeoutOverride(std::int64_t overrideMs);
// Called with each entry's name as the program folder cleaner comes to it, after the folder was
// opened and before the entry is looked at; empty: none.
__attribute__((visibility("default"))) void setFolderEntryHook(
    std::function<void(const std::string& name)> hook);

} // namespace testhooks
