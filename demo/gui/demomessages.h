#pragma once

#include <QString>

#include <functional>

class QWidget;

// The demo's message boxes, in one place: tests watch them through setSink instead of a modal
// box waiting for a click.
class DemoMessages {
public:
    enum class Kind { Warning, Information };
    using Sink = std::function<void(Kind kind, const QString& title, const QString& text)>;

    // "提示" (notice) or "警告" (warning) box, modal; with a sink set, only the sink hears it.
    static void notice(QWidget* parent, const QString& text);
    static void warning(QWidget* parent, const QString& text);
    static void setSink(Sink sink);

private:
    static void show(QWidget* parent, Kind kind, const QString& title, const QString& text);
};
