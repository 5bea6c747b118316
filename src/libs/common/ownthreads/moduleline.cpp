/*
 * Lists the threads now inside a step, so that the module's end can wait for them while no lock is
 * held during the step. pin() adds the calling thread while alive is true, and unpin() takes it
 * off and wakes release(). Handles hold the state weakly, so one that outlives the module finds it
 * gone.
 */
#include "ownthreads/moduleline.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct ModuleLine::State {
    std::mutex mutex;
    std::condition_variable unpinned;
    bool alive = true;
    std::vector<std::thread::id> pins; // the threads whose steps use the module now
};

ModuleLine::ModuleLine()
    : m_state(std::make_shared<State>())
{
}

ModuleLine::~ModuleLine()
{
    release();
}

void ModuleLine::release()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // Cleared under the mutex pin() checks it with, so no pin is added from here on.
    m_state->alive = false;
    const std::thread::id me = std::this_thread::get_id();
    m_state->unpinned.wait(lock, [&] {
        // With pins {A, B} and A calling, the wait ends once B is off the list.
        return std::all_of(m_state->pins.begin(), m_state->pins.end(),
            [me](std::thread::id pin) { return pin == me; });
    });
}

bool ModuleLine::gone() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return !m_state->alive;
}

ModuleLine::Handle ModuleLine::handle() const
{
    return Handle(m_state);
}

bool ModuleLine::Handle::gone() const
{
    const std::shared_ptr<State> state = m_state.lock();
    if (!state)
        return true;
    std::lock_guard<std::mutex> lock(state->mutex);
    return !state->alive;
}

bool ModuleLine::Handle::pin() const
{
    const std::shared_ptr<State> state = m_state.lock();
    if (!state)
        return false;
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->alive)
        return false;
    state->pins.push_back(std::this_thread::get_id());
    return true;
}

void ModuleLine::Handle::unpin() const
{
    // A pinned line is alive until this thread lets go: release() waits for it.
    const std::shared_ptr<State> state = m_state.lock();
    // Null when this thread's own step destroyed the module.
    if (!state)
        return;
    std::lock_guard<std::mutex> lock(state->mutex);
    const auto it = std::find(state->pins.begin(), state->pins.end(), std::this_thread::get_id());
    // Erases one entry only: a thread in nested steps is listed once for each.
    if (it != state->pins.end())
        state->pins.erase(it);
    state->unpinned.notify_all();
}
