#include "datamanager/finetimerslack.h"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

unsigned long FineTimerSlack::current()
{
    // prctl() answers the slack as an int, which cuts one above 2.1 s to another value or a
    // negative one: the system call answers it whole, as a long. The C library takes an answer
    // within 4095 of the top of the range for a failure and gives -1 with errno set to its
    // distance from the top; the call cannot fail, so such an answer is that slack.
    errno = 0;
    const long answer = ::syscall(SYS_prctl, PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    if (answer == -1 && errno > 0)
        return 0UL - static_cast<unsigned long>(errno);
    return static_cast<unsigned long>(answer);
}

FineTimerSlack::FineTimerSlack()
    : m_slack(current())
{
    if (m_slack != 1)
        ::prctl(PR_SET_TIMERSLACK, 1UL);
}

FineTimerSlack::~FineTimerSlack()
{
    // A slack of 0 cannot be set (it means the thread's default): only a real-time thread has
    // it, and the system keeps its slack whatever is set.
    if (m_slack != 1)
        ::prctl(PR_SET_TIMERSLACK, m_slack);
}
