#pragma once

#include "tarsiccommon_global.h"

// While it lives, the calling thread's timer slack is the least there is (1 ns); it is set back
// as it was when it ends. The store's timed waits on a host's thread (the look for another
// program's lock, the end of a rest of the write turn, a change's bound) take the slack of that
// thread otherwise: the default 50 us would make a look meant 20 us later come 70 us later and
// miss a pass of the lock, and a host that gave its threads a large slack (a service's
// TimerSlackNSec=, a prctl) would see a 60 us rest last up to that slack, and one near the top of
// the range sleep past every bound. Made and ended on the same thread.
class TARSICCOMMON_EXPORT FineTimerSlack {
public:
    FineTimerSlack();
    ~FineTimerSlack();
    FineTimerSlack(const FineTimerSlack&) = delete;
    FineTimerSlack& operator=(const FineTimerSlack&) = delete;

    // The calling thread's slack in nanoseconds, read whole.
    static unsigned long current();

private:
    unsigned long m_slack = 1;
};
