#pragma once

#include "zlcommon_global.h"

#include <functional>
#include <mutex>
#include <string>

// The one final answer a claimed run owes its host, held by the run as a guard. give() ends
// the run once: the end frees the run's slot and then answers, so a start made on the answer
// is taken. A run that ends without giving it (its last hold goes, or a body run through
// guard() throws) gives its failure instead, also once. Never called under a lock of the run.
class ZLCOMMON_EXPORT FinalAnswer {
public:
    // Frees the run's slot, then makes the host's answer.
    using End = std::function<void(unsigned short code, const std::string& text)>;

    FinalAnswer(End end, unsigned short failureCode, std::string failureText);
    // The failure, unless the answer was given.
    ~FinalAnswer();
    FinalAnswer(const FinalAnswer&) = delete;
    FinalAnswer& operator=(const FinalAnswer&) = delete;

    // False when the answer was given already (nothing happens then).
    bool give(unsigned short code, const std::string& text);
    bool giveFailure();
    bool given() const;

    // Runs body on the calling thread; an exception out of it is logged and gives the failure.
    void guard(const char* what, const std::function<void()>& body);

    // Runs body; an exception out of it is logged and handed to failed (its text).
    static void guarded(const char* what, const std::function<void()>& body,
        const std::function<void(const std::string&)>& failed);

private:
    End m_end;
    unsigned short m_failureCode;
    std::string m_failureText;
    mutable std::mutex m_mutex;
    bool m_given = false;
};
