#pragma once

#include "zlcommon_global.h"

#include <QString>
#include <QtGlobal>

#include <string>

// Qt's message output (qDebug, qWarning, ... of Qt itself, of a plugin, of any code in the
// process) taken through the log. Qt's warnings quote what they were handed (a file name, a
// link, an object's name), which can be a host's or a peer's text, and Qt's default handler
// writes it raw to standard error, where a service manager keeps its own log. Once installed,
// each message is masked (LogMask::maskSecrets) and escaped as a log line is, and handed on so to
// the handler that was in place before: a host's own handler (installed before the SDK started)
// still sees every message, Qt's default one still writes it to standard error, as one line.
// Warnings and worse are logged too, as one record each ("[Qt:category] text"). A handler a host
// installs later replaces this one, as Qt's own rule says; the SDK's libraries write nothing
// through Qt's output themselves.
class ZLCOMMON_EXPORT QtMessageLog {
public:
    // Installs the handler once per process (later calls do nothing).
    static void install();

    // The text a message goes on with: masked, then escaped as the log's lines are.
    static std::string shown(const QString& message);
};
