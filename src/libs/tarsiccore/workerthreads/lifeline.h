#pragma once

#include "requester/itarsicrequester.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A module's lifetime as the answers of another layer (the HTTP helper's worker threads) see
// it: an answer reaches the module only while it exists, and release(), called first in the
// module's destructor, waits for an answer that is being handled.
//
// An answer pins the line by a count, not by a held lock, while its step uses the module. The
// step never calls the host: it returns what the host is to hear (an After), which is made once
// the pin is let go. So a host may call anything from inside that answer, its own module's
// destructor (zlInit) included. release() waits only for pins of other threads: one made on its
// own thread (a step whose request answered at once) cannot end before it.
template <class Module> class Lifeline {
    struct Line;

public:
    // What a step leaves to do once the module is let go: the host's answers. Empty: nothing.
    using After = std::function<void()>;

    // Lets later steps reach the module while it exists (copies are cheap, hold no module).
    class Handle {
    public:
        // Runs step(module) -> After while the module exists, then the After it gave.
        template <class Step> void enter(Step&& step) const
        {
            const std::shared_ptr<Line> line = m_line.lock();
            if (!line)
                return;
            After after;
            {
                Module* self = line->pin();
                if (!self)
                    return;
                Unpin unpin {*line};
                after = step(*self);
            }
            if (after)
                after();
        }

    private:
        friend class Lifeline;
        explicit Handle(std::weak_ptr<Line> line)
            : m_line(std::move(line))
        {
        }
        std::weak_ptr<Line> m_line;
    };

    explicit Lifeline(Module& self)
        : m_line(std::make_shared<Line>())
    {
        m_line->self = &self;
    }
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;

    // Answers that come later find the module gone; one being handled on another thread is
    // waited for.
    void release()
    {
        std::unique_lock<std::mutex> lock(m_line->mutex);
        m_line->self = nullptr;
        const std::thread::id me = std::this_thread::get_id();
        m_line->unpinned.wait(lock, [&] {
            return std::all_of(m_line->pins.begin(), m_line->pins.end(),
                [me](std::thread::id pin) { return pin == me; });
        });
    }

    Handle handle() const { return Handle(m_line); }

    // A callback that hands (module, code, text) to step while the module exists and then
    // makes the After the step returned; a missing text reads as "".
    template <class Step> ResultCallback callback(Step step) const
    {
        return [line = handle(), step = std::move(step)](unsigned short code, const char* text) {
            const std::string reply = text ? text : "";
            line.enter([&](Module& self) { return step(self, code, reply); });
        };
    }

private:
    struct Line {
        std::mutex mutex;
        std::condition_variable unpinned;
        Module* self = nullptr;
        std::vector<std::thread::id> pins; // the threads whose steps use the module now

        // The module, pinned for this thread, or nullptr when it is gone.
        Module* pin()
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (self)
                pins.push_back(std::this_thread::get_id());
            return self;
        }
        void unpin()
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto it = std::find(pins.begin(), pins.end(), std::this_thread::get_id());
            if (it != pins.end())
                pins.erase(it);
            unpinned.notify_all();
        }
    };
    struct Unpin {
        Line& line;
        ~Unpin() { line.unpin(); }
    };
    std::shared_ptr<Line> m_line;
};
