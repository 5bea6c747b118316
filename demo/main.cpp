#include "generator/bindingexport.h"
#include "gui/demogui.h"

#include <QApplication>

#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "-export") == 0) {
        runBindingExport(argv[2]);
        return 0;
    }
    DemoGUI window(nullptr);
    window.show();
    return app.exec();
}
