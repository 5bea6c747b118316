/*
 * Sends each message either to an installed sink or to a modal Qt box, a choice made anew for
 * every message.
 */
#include "demomessages.h"

#include <QMessageBox>

namespace {
DemoMessages::Sink& sink()
{
    // Built at the first call, so it exists whenever setSink or show needs it; an empty function
    // means that real boxes are shown.
    static DemoMessages::Sink value;
    return value;
}
} // namespace

void DemoMessages::notice(QWidget* parent, const QString& text)
{
    show(parent, Kind::Information, QString::fromUtf8(u8"提示"), text);
}

void DemoMessages::warning(QWidget* parent, const QString& text)
{
    show(parent, Kind::Warning, QString::fromUtf8(u8"警告"), text);
}

void DemoMessages::setSink(Sink value)
{
    sink() = std::move(value);
}

void DemoMessages::show(QWidget* parent, Kind kind, const QString& title, const QString& text)
{
    if (sink()) {
        sink()(kind, title, text);
        return;
    }
    if (kind == Kind::Warning)
        QMessageBox::warning(parent, title, text);
    else
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
}
