/*
 * Lets a run's end be called at most once, whichever of give(), giveFailure(), guard() or the
 * destructor comes first. The first caller takes the end out under the mutex and calls it after
 * unlocking; a later one gets false. The failure given at construction serves both guard() and the
 * destructor.
 */
#include "ownthreads/finalanswer.h"

#include "logmask/logtext.h"
#include "spdlogger/spdlogger.h"

#include <exception>
#include <utility>

FinalAnswer::FinalAnswer(End end, unsigned short failureCode, std::string failureText)
    : m_end(std::move(end))
    , m_failureCode(failureCode)
    , m_failureText(std::move(failureText))
{
}

FinalAnswer::~FinalAnswer()
{
    // An exception leaving a destructor would terminate the process, so one thrown by the end
    // stops here.
    try {
        if (giveFailure())
            TLOG_ERROR("a run ended without its final answer: it answers {}", m_failureCode);
    } catch (...) {
        TLOG_ERROR("a run's final answer threw");
    }
}

bool FinalAnswer::give(unsigned short code, const std::string& text)
{
    End end;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_given)
            return false;
        m_given = true;
        end = std::move(m_end);
        m_end = nullptr;
    }
    // Called unlocked, so the end may use give() or given() on this object without a deadlock.
    if (end)
        end(code, text);
    return true;
}

bool FinalAnswer::giveFailure()
{
    return give(m_failureCode, m_failureText);
}

bool FinalAnswer::given() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_given;
}

void FinalAnswer::guard(const char* what, const std::function<void()>& body)
{
    guarded(what, body, [this](const std::string&) { giveFailure(); });
}

void FinalAnswer::guarded(const char* what, const std::function<void()>& body,
    const std::function<void(const std::string&)>& failed)
{
    std::string text;
    try {
        body();
        return;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "unknown exception";
    }
    TLOG_ERROR(
        "{} ended with an exception: {}", what ? what : "a run", LogText::thrown(text.c_str()));
    // Outside the try: what failed throws goes on to the caller.
    if (failed)
        failed(text);
}
