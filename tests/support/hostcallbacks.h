#pragma once

// The C callbacks a test hands to the exported functions (which carry no state), narrow and
// wide, recording into the recorder the test names: hostTarget() = &m_host in SetUp, or another
// recorder for one call. Header only: the wide text is converted with Qt, which the test
// programs of the core link and this support library does not.

#include "callbackrecorder.h"

#include <QString>

#include <atomic>
#include <functional>

namespace testsupport {

// Read by the SDK's threads while tests set it; an answer that comes when no recorder is named
// (after a fixture's TearDown) is dropped instead of reaching a recorder that is gone.
inline std::atomic<CallbackRecorder*>& hostTarget()
{
    static std::atomic<CallbackRecorder*> target {nullptr};
    return target;
}

inline void recordingCallback(unsigned short code, const char* data)
{
    if (CallbackRecorder* target = hostTarget().load())
        target->callback()(code, data);
}

inline void recordingCallbackW(unsigned short code, const wchar_t* data)
{
    if (CallbackRecorder* target = hostTarget().load())
        target->callback()(code, QString::fromWCharArray(data).toUtf8().constData());
}

// A C callback that hands each answer to what the test put in its slot, for hosts that act
// inside an answer (a cancel, the next run): answerSlot<N>() = [&](code, text) { ... } before
// the export is called with &answerSlotCallback<N>; an empty slot drops the answer.
using HostAnswer = std::function<void(unsigned short, const char*)>;
template <int Slot> HostAnswer& answerSlot()
{
    static HostAnswer answer;
    return answer;
}
template <int Slot> void answerSlotCallback(unsigned short code, const char* data)
{
    if (answerSlot<Slot>())
        answerSlot<Slot>()(code, data ? data : "");
}

} // namespace testsupport
