#pragma once

#include "ownthreads/testhooks.h"

#include <functional>

// Named points on the runs' threads where a test may make the thread throw, to see that the
// run still ends with one final answer and frees its slot. Outside a test program reach() does
// nothing (see ownthreads/testhooks.h).
namespace faultpoint {

inline void reach(const char* name)
{
    testhook::fault(name);
}

// For tests, defined by the test hook library: the hook reach() calls with the point's name
// (empty: none).
__attribute__((visibility("default"))) void setHook(std::function<void(const char* name)> hook);

} // namespace faultpoint
