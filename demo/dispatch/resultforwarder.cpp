/*
 * Hands out callbacks that share ownership of one mutex-guarded Target, so they can outlive the
 * forwarder and find an empty post after detach().
 */
#include "resultforwarder.h"

#include <string>

ResultForwarder::ResultForwarder(Post post)
    : m_target(std::make_shared<Target>())
{
    m_target->post = std::move(post);
}

ResultForwarder::~ResultForwarder()
{
    detach();
}

ResultCallback ResultForwarder::callback() const
{
    return [target = m_target](unsigned short code, const char* data) {
        // A std::string cannot be built from null, so null data becomes an empty reply.
        const std::string text = data ? data : "";
        const QString reply = QString::fromStdString(text);
        // Held while posting, so that detach() waits for a post in progress.
        std::lock_guard<std::mutex> lock(target->mutex);
        // Runs under the lock, so post must not call detach().
        if (target->post)
            target->post(code, reply);
    };
}

void ResultForwarder::detach()
{
    std::lock_guard<std::mutex> lock(m_target->mutex);
    m_target->post = nullptr;
}
