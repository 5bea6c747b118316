#pragma once

#include "ownthreads/moduleline.h"
#include "requester/itarsicrequester.h"

#include <string>
#include <utility>

// A module's lifetime as the answers of another layer (the HTTP helper's worker threads) see
// it: ModuleLine with the module itself handed to each step. An answer reaches the module only
// while it exists, and release(), called first in the module's destructor, waits for an answer
// that is being handled on another thread. The step never calls the host: it returns what the
// host is to hear (an After), made once the module is let go, so a host may call anything from
// inside that answer, its own module's destructor (zlInit) included.
template <class Module> class Lifeline {
public:
    using After = ModuleLine::After;

    // Lets later steps reach the module while it exists (copies are cheap, hold no module).
    class Handle {
    public:
        // Runs step(module) -> After while the module exists, then the After it gave; false
        // when the module is gone (the step did not run).
        template <class Step> bool enter(Step&& step) const
        {
            Module* self = m_self;
            return m_line.enter([&] { return step(*self); });
        }

    private:
        friend class Lifeline;
        Handle(ModuleLine::Handle line, Module* self)
            : m_line(std::move(line))
            , m_self(self)
        {
        }
        ModuleLine::Handle m_line;
        Module* m_self; // used only while the line is pinned
    };

    explicit Lifeline(Module& self)
        : m_self(&self)
    {
    }
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;

    // Answers that come later find the module gone; one being handled on another thread is
    // waited for.
    void release() { m_line.release(); }

    Handle handle() const { return Handle(m_line.handle(), m_self); }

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
    Module* m_self;
    ModuleLine m_line;
};
