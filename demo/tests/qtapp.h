#pragma once

#include <QApplication>
#include <QCoreApplication>

#include <chrono>

#include "waituntil.h"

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
