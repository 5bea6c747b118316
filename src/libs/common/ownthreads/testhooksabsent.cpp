// The test hooks of a shipped library: each does nothing, and none leaves the library. The same
// code is linked a second time for the test programs without this file, and there the hooks'
// weak references bind to the test hook library's definitions (tests/support/testhooks).
#include "ownthreads/testhooks.h"

#define TESTHOOK_ABSENT extern "C" __attribute__((visibility("hidden")))

TESTHOOK_ABSENT void tarsic_testhook_fault(const char*) { }

TESTHOOK_ABSENT long long tarsic_testhook_timeout_override(void)
{
    return 0;
}

TESTHOOK_ABSENT void tarsic_testhook_folder_entry(const char*) { }
