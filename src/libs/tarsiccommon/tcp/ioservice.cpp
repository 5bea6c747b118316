#include "tcp/ioservice.h"

#include "logmask/logtext.h"
#include "spdlogger/spdlogger.h"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>

namespace {
std::mutex g_mutex;
std::weak_ptr<IoService> g_service;
using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
} // namespace

std::shared_ptr<IoService> IoService::acquire()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto service = g_service.lock();
    if (!service) {
        service.reset(new IoService());
        g_service = service;
    }
    return service;
}

IoService::IoService()
{
    m_work = std::unique_ptr<void, void (*)(void*)>(new WorkGuard(m_context.get_executor()),
        [](void* p) { delete static_cast<WorkGuard*>(p); });
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "tarsic-io");
        for (;;) {
            try {
                // Sleeps in the reactor between events: a thread that polled instead would
                // win a few microseconds per reply and pay for them with a busy core.
                m_context.run();
                return;
            } catch (const std::exception& e) {
                // A handler must not end the network thread; log and keep serving.
                TLOG_ERROR("network thread caught: {}", LogText::thrown(e.what()));
            } catch (...) {
                TLOG_ERROR("network thread caught an unknown exception");
            }
        }
    });
}

IoService::~IoService()
{
    if (onThisThread()) {
        // Nothing the network thread runs owns the service: destroyed here, the event loop would
        // be freed under the thread that is running it. Better an end with a reason than that.
        TLOG_CRITICAL("IoService destroyed on its own network thread, aborting");
        std::fputs("tarsic: IoService destroyed on its own network thread, aborting\n", stderr);
        std::abort();
    }
    m_work.reset();
    m_context.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void IoService::runSync(const std::function<void()>& fn)
{
    if (onThisThread()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto future = done.get_future();
    asio::post(m_context, [&] {
        try {
            fn();
        } catch (...) {
        }
        done.set_value();
    });
    future.wait();
}
