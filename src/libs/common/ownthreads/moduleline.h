#pragma once

#include "zlcommon_global.h"

#include <functional>
#include <memory>
#include <utility>

// The "gone" handle of one module: the module's threads (and the answers of lower layers) reach
// the module only through it, and only while the module exists.
//
// A step pins the line by a count, not by a held lock, while it uses the module (its store, its
// transport, its registries). The step never calls the host: it returns what the host is to hear
// (an After), which is made once the pin is let go. release(), called first when the module is
// being destroyed, marks the module gone and waits for the pins of other threads only: one on
// its own thread (the module destroyed from inside a host answer) cannot end before it.
class ZLCOMMON_EXPORT ModuleLine {
    struct State;

public:
    // What a step leaves to do once the module is let go: the host's answers. Empty: nothing.
    using After = std::function<void()>;

    // Held by a run's threads; copies are cheap and hold no module.
    class ZLCOMMON_EXPORT Handle {
    public:
        Handle() = default;

        // Runs step() -> After while the module exists, then the After it gave. False when
        // the module is gone (the step did not run).
        template <class Step> bool enter(Step&& step) const
        {
            if (!pin())
                return false;
            After after;
            {
                Unpin unpin {*this};
                after = step();
            }
            if (after)
                after();
            return true;
        }

        // True once the module is being destroyed (or the handle reaches no module).
        bool gone() const;

    private:
        friend class ModuleLine;
        struct Unpin {
            const Handle& handle;
            ~Unpin() { handle.unpin(); }
        };
        explicit Handle(std::weak_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        bool pin() const;
        void unpin() const;
        std::weak_ptr<State> m_state;
    };

    ModuleLine();
    ~ModuleLine();
    ModuleLine(const ModuleLine&) = delete;
    ModuleLine& operator=(const ModuleLine&) = delete;

    // Marks the module gone and waits for steps under way on other threads; steps that come
    // later do not run. Safe to call again.
    void release();
    bool gone() const;
    Handle handle() const;

private:
    std::shared_ptr<State> m_state;
};
