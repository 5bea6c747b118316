/*
 * Counts the open parts and lets the call that closes the last one take out the callback and run
 * it.
 */
#include "updatehelper/onceanswer.h"

#include "updatehelper/updatehelperanswers.h"

#include <utility>

void OnceAnswer::addPart()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_parts;
}

void OnceAnswer::answer(unsigned short code, const char* text)
{
    ResultCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_parts <= 0 || --m_parts > 0)
            return;
        callback = std::move(m_callback);
        m_callback = nullptr;
    }
    // Runs without the lock, so the host may come back in from its callback.
    updateanswers::answer(callback, code, text);
}
