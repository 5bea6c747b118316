#include "generator/bindingexport.h"
#include "gui/demogui.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool unset(const char* name)
{
    const char* value = std::getenv(name);
    return !value || !*value;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool exportMode = argc >= 2 && std::strcmp(argv[1], "-export") == 0;
    // Without its one folder the window would open instead (or, with no display, Qt abort).
    if (exportMode && argc != 3) {
        std::fputs("usage: tarsic -export FOLDER\n", stderr);
        return 2;
    }
    // Generating needs no screen: without a display Qt's default platform would abort the
    // program before it writes anything.
    if (exportMode && unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (exportMode)
        return runBindingExport(argv[2]) ? 0 : 1;
    DemoGUI window(nullptr);
    window.show();
    return app.exec();
}
