#pragma once

#include <mutex>
#include <thread>

// Joins a thread of the module, or lets it go when it is the calling thread: the module can be
// destroyed from a host callback that runs on one of its own threads, which then ends by itself
// without touching the module again.
void joinOrLetGo(std::thread& thread);

// A thread handle that the thread's starter sets while another thread may take it (to join it)
// or let it go.
class SharedThreadHandle {
public:
    void set(std::thread thread)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_thread = std::move(thread);
    }
    std::thread take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_thread);
    }
    // Lets the thread go when it is the calling one (see joinOrLetGo).
    void letGoIfCalling()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
    }

private:
    std::mutex m_mutex;
    std::thread m_thread;
};
