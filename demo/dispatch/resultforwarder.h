#pragma once

#include "tarsiccorecommon/tarsiccoretypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// Carries SDK results to a window: every callback() copies the reply text at once, turns it
// into a QString (UTF-8; ill-formed bytes become U+FFFD) and hands it to the window's reply
// signal. The SDK may keep a callback long after the window is gone: detach() (the window's
// destructor) makes every callback drop what arrives from then on.
class ResultForwarder {
public:
    using Post = std::function<void(int code, const QString& text)>;

    explicit ResultForwarder(Post post);
    ~ResultForwarder();
    ResultForwarder(const ResultForwarder&) = delete;
    ResultForwarder& operator=(const ResultForwarder&) = delete;

    // A new forwarder for one request.
    ResultCallback callback() const;
    void detach();

private:
    struct Target {
        std::mutex mutex;
        Post post; // empty once detached
    };
    std::shared_ptr<Target> m_target;
};
