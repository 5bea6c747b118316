#pragma once

// Runs a call that might deadlock (a host that calls back into the SDK from inside an answer)
// on a thread of its own and waits a bounded time for it to end:
//
//   testsupport::endsWithin(20s, "the refusal's re-entrant cancel", [&] { ... });
//
// A call that has not ended by then is a deadlock: the test program reports it and ends at
// once (its stuck thread could not be joined), so the suite goes on instead of hanging.

#include <chrono>
#include <functional>
#include <string>

namespace testsupport {

void endsWithin(
    std::chrono::milliseconds bound, const std::string& what, std::function<void()> call);

} // namespace testsupport
