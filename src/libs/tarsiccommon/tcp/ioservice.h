#pragma once

// A standard header first: Asio's configuration looks for the C++ library's aligned_alloc
// before it includes one itself, and every file must see the same configuration (a file that
// starts with an Asio header would allocate with operator new and free with free, or back).
#include <functional>

#include "tarsiccommon_global.h"

#include <asio/io_context.hpp>

#include <memory>
#include <thread>

// The one network thread that serves every terminal connection of the process. It exists while
// somebody holds it: the first TcpClient creates it, the last one to let go stops and joins it.
// Only transport code runs on it; user callbacks go to each client's own callback thread. No
// handler owns the service: its last owner letting go on the network thread itself is a fault,
// logged before the process aborts.
class TARSICCOMMON_EXPORT IoService {
public:
    static std::shared_ptr<IoService> acquire();

    ~IoService();
    IoService(const IoService&) = delete;
    IoService& operator=(const IoService&) = delete;

    asio::io_context& context() { return m_context; }
    bool onThisThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    // Runs fn on the network thread and waits for it (runs it at once when called there).
    void runSync(const std::function<void()>& fn);

private:
    IoService();

    asio::io_context m_context {1};
    std::unique_ptr<void, void (*)(void*)> m_work {nullptr, nullptr};
    std::thread m_thread;
};
