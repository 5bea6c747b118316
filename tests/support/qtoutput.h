#pragma once

// Qt's message output of the test program, read through a message handler of the test's own,
// installed as a host installs one (before the SDK starts, so that the SDK's handler hands every
// message on to it). Each message is kept as one line ending in '\n'; a message that holds a line
// break of its own shows as more than one. Header only.

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>

namespace testsupport {

class QtOutput {
public:
    // Installs the handler once per process.
    static void install()
    {
        static const bool installed = (qInstallMessageHandler(&record), true);
        (void)installed;
    }

    // Every message so far.
    static std::string text()
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().text;
    }

private:
    struct State {
        std::mutex mutex;
        std::string text;
    };
    static State& state()
    {
        static State* const s = new State; // messages may come while the process ends
        return *s;
    }
    static void record(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        const QByteArray utf8 = message.toUtf8();
        std::lock_guard<std::mutex> lock(state().mutex);
        state().text.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        state().text += '\n';
    }
};

} // namespace testsupport
