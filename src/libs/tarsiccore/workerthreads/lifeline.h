#pragma once

#include "requester/itarsicrequester.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

// A module's lifetime as the answers of another layer (the HTTP helper's worker threads) see
// it: an answer reaches the module only while it exists, and release(), called first in the
// module's destructor, waits for an answer that is being handled.
template <class Module> class Lifeline {
public:
    explicit Lifeline(Module& self)
        : m_line(std::make_shared<Line>())
    {
        m_line->self = &self;
    }
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;

    // Answers that come later find the module gone.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_line->mutex);
        m_line->self = nullptr;
    }

    // A callback that hands (module, code, text) to step while the module exists; a missing
    // text reads as "".
    template <class Step> ResultCallback callback(Step step) const
    {
        std::weak_ptr<Line> weak = m_line;
        return [weak, step = std::move(step)](unsigned short code, const char* text) {
            const std::string reply = text ? text : "";
            const std::shared_ptr<Line> line = weak.lock();
            if (!line)
                return;
            std::lock_guard<std::mutex> lock(line->mutex);
            if (line->self)
                step(*line->self, code, reply);
        };
    }

private:
    struct Line {
        std::mutex mutex;
        Module* self = nullptr;
    };
    std::shared_ptr<Line> m_line;
};
