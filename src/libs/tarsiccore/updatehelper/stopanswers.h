#pragma once

#include "updatehelper/onceanswer.h"

#include <memory>
#include <mutex>
#include <vector>

// The stops a run owes an answer to. A stop reaches the run while it is open; the run closes it
// once it has released what a new run needs, and answers every stop that reached it.
class StopAnswers {
public:
    void open();
    // False when the run no longer takes stops.
    bool attach(const std::shared_ptr<OnceAnswer>& stop);
    // Closes to further stops and answers those that came.
    void closeAndAnswer();

private:
    std::mutex m_mutex;
    bool m_open = false;
    std::vector<std::shared_ptr<OnceAnswer>> m_stops;
};
