#pragma once

#include <QApplication>
#include <QCoreApplication>

#include <chrono>

#include "waituntil.h"

#ifdef TARSIC_DEMO_LSAN_SUPPRESSIONS
// Sanitized builds: the leak check leaves what Qt's GUI start-up keeps until exit to its libraries.
extern "C" __attribute__((visibility("default"), used)) inline const char* __lsan_default_options()
{
    return "suppressions=" TARSIC_DEMO_LSAN_SUPPRESSIONS;
}
#endif

// The one QApplication of a test program, on Qt's offscreen platform unless the environment
// names another.
inline QApplication& qtApp()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "demo-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Runs the window thread's events until condition() holds or the time is up.
template <typename Condition>
bool processUntil(Condition condition, std::chrono::milliseconds timeout)
{
    return testsupport::waitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return condition();
        },
        timeout, std::chrono::milliseconds(1));
}
