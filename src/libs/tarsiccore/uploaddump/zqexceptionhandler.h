#pragma once

#include "tarsiccore_global.h"

#include <QString>

// The process's crash handler. On SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT it writes, with
// async-signal-safe calls only and on an alternate signal stack, two files into the dump folder,
// both named by a fresh identifier (a GUID text):
//   ID.dmp  the signal, its code and fault address, the process and thread ids, the raw return
//           addresses of the crashing thread and a copy of /proc/self/maps to resolve them;
//   ID.txt  the side file: seven lines (dump path, company, application name, version,
//           executable path, "StartTime:..." and "CurrentTime:..." as "yyyy-MM-dd HH:mm:ss").
// Then the handler that was installed before it (or the default action) takes the signal, so
// the process ends as it would have without this handler. Nothing is sent from the handler:
// the dumps are posted at the next start (dumpcallback).
//
// One instance per process, created once; the handler stays installed to the end of the process
// (also after the object goes at exit). Every text the handler writes is
// prepared here, so the handler itself neither allocates nor takes a lock.
class TARSIC_EXPORT ZQExceptionHandler {
public:
    // Records the install time, checks (or creates, one level) the dump folder and installs the
    // handler. An empty or uncreatable folder installs nothing and writes
    // "ZQExceptionHandler initialization failed!" to the Qt debug output.
    ZQExceptionHandler(const QString& dumpFolder, const QString& version, const QString& company);
    ZQExceptionHandler(const ZQExceptionHandler&) = delete;
    ZQExceptionHandler& operator=(const ZQExceptionHandler&) = delete;

    bool isInstalled() const { return m_installed; }

    static constexpr const char* companyName = "Zelvoran";

private:
    bool m_installed = false;
};
