#pragma once

#include <QApplication>
#include <QCoreApplication>

#include <chrono>

#include "waituntil.h"

// The one QApplication of a test program (offscreen platform, set by the test's environment).
inline QApplication& qtApp()
{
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
