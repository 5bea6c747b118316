#pragma once

#include "zlcommon_global.h"

#include <functional>

// Named points on the runs' threads where a test may make the thread throw, to see that the
// run still ends with one final answer and frees its slot. Without a hook set, reach() does
// nothing.
namespace faultpoint {

ZLCOMMON_EXPORT void reach(const char* name);
// The hook reach() calls with the point's name (empty: none).
ZLCOMMON_EXPORT void setHook(std::function<void(const char* name)> hook);

} // namespace faultpoint
