/*
 * Collects the stops that reach a run and answers them when it closes. The flag and the list
 * change under one lock, so a stop is either taken or turned away.
 */
#include "updatehelper/stopanswers.h"

void StopAnswers::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
}

bool StopAnswers::attach(const std::shared_ptr<OnceAnswer>& stop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return false;
    stop->addPart();
    m_stops.push_back(stop);
    return true;
}

void StopAnswers::closeAndAnswer()
{
    std::vector<std::shared_ptr<OnceAnswer>> stops;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
        stops.swap(m_stops);
    }
    // Outside the lock, as an answer may run the host's callback.
    for (const auto& stop : stops)
        stop->answer(0, "Success");
}
