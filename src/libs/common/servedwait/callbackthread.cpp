/*
 * Records for each thread which queue's callbacks it is running.
 */
#include "servedwait/callbackthread.h"

namespace {

thread_local CallbackThread* t_current = nullptr;

} // namespace

CallbackThread* CallbackThread::current()
{
    return t_current;
}

CallbackThread::Running::Running(CallbackThread* thread)
    : m_previous(t_current)
{
    t_current = thread;
}

CallbackThread::Running::~Running()
{
    // Restores the outer scope's queue, so scopes can nest.
    t_current = m_previous;
}
