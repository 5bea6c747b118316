#pragma once

#include "exportframe/exportframe.h"
#include "tarsiccore_global.h"

#include <cstdint>
#include <vector>

// The runners of the blocking exports. Each runs the operation on the caller's thread, waits
// for its result and calls the host's callback on the caller's own thread before returning.
// Every wait is bounded. The host's callback is never called while the runner holds a lock that
// the reporting thread needs, so a slow host never holds up the thread that reports (for
// replies, the transport's callback thread of every terminal). Called inside an answer on such
// a thread (a connection's callback thread, a task queue's worker), the wait runs that thread's
// queued callbacks meanwhile (ServedCondition), so that a reply only it can deliver still comes
// and the thread's other answers are not held. An exception inside a runner (an empty host
// callback included) ends the call without a callback; nothing is thrown.
class TARSIC_EXPORT BlockingRunner {
public:
    // One result: the first result within timeoutMs (counted from the end of the operation's
    // synchronous part) reaches the host once; none gives 0xFFFF "CALLBACK TIMEOUT". A later
    // result, however soon it follows, is dropped and logged at debug level; one after the
    // time-out, counted from entry, is logged as late and dropped. timeoutMs <= 0 reports the
    // time-out at once unless the operation answered synchronously.
    static void exportFuncAPI(
        BoundOperation op, const char* data, ResultCallback callback, std::int64_t timeoutMs);

    // The feedback upload's runner: like exportFuncAPI (the first result counts), but without
    // the time test; ERR_FEEDBACK_STOP_UPLOAD (upload switched off) ends the call without calling
    // the host, ERR_FEEDBACK_POST_TIMEOUT (the upload timed out) reaches the host as 0xFFFF
    // "CALLBACK TIMEOUT".
    static void exportFuncFeedBackAPI(
        BoundOperation op, const char* data, ResultCallback callback, std::int64_t timeoutMs);

    // The collector's runner. The request is read as a collector request: without pickers the
    // call ends at once, nothing run and no callback. Otherwise the host gets the first report;
    // a periodic collector (first picker's "pickType" "PERIOD") gets every report with code 0
    // until one with another code, or until waitMs (3600 s for the export) pass without one.
    static void exportCollectorCallBack(
        BoundOperation op, const char* data, ResultCallback callback, std::int64_t waitMs);

    // The collector export's runner: the time-out it is given is not used; each wait lasts
    // collectorWaitMs (or the test override).
    static void collectorExport(
        BoundOperation op, const char* data, ResultCallback callback, std::int64_t unused);

    // Progress exports: every report is passed to the host in the order it came, also when
    // reports come faster than the host's callback returns (they are queued). A report whose
    // code is in `continuing` keeps the call going; the first other code (or a time-out, 0xFFFF
    // "CALLBACK TIMEOUT") is passed on and ends the call, and every report after it is dropped
    // and logged at debug level. Each wait is bounded by firstWaitMs, the later ones as the
    // first.
    static void runMulti(const char* funcName, BoundOperation op, const char* data,
        ResultCallback callback, std::int64_t firstWaitMs, std::vector<unsigned short> continuing);

    static constexpr std::int64_t defaultTimeoutMs = 16000;
    static constexpr std::int64_t collectorWaitMs = 3600 * 1000;
};
