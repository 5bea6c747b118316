#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("tarsic SDK demo"));
    label.show();
    if (qEnvironmentVariableIsSet("TARSIC_DEMO_SMOKE"))
        return 0;
    return app.exec();
}
