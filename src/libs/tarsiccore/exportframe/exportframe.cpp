/*
 * Turns host callbacks into ResultCallbacks, answers calls that cannot run and hands the others
 * on. An asynchronous call goes through dispatch() to a function pointer that has to be installed
 * first; a multi-report call goes to BlockingRunner. Two pieces of state are shared: the
 * dispatcher, one for the process, and the secret-answer flag, one for each thread. The flag has
 * to be set by a SecretAnswerScope before a runner starts, because the runner reads it on entry.
 */
#include "exportframe/exportframe.h"

#include "errortext/errortext.h"
#include "exportframe/blockingrunner.h"
#include "jsondepth/jsondepth.h"
#include "ownthreads/testhooks.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string_view>

namespace {

// Constant-initialised, so a dispatcher installed by another file's static initialiser is not
// overwritten when this file's own initialisation runs.
std::atomic<ExportFrame::Dispatcher> g_dispatcher {nullptr};
thread_local bool t_secretAnswer = false;

// Compares by content, not by pointer. A null name counts as empty and matches none of the names
// listed below.
bool named(const char* funcName, std::initializer_list<std::string_view> names)
{
    const std::string_view name = funcName ? funcName : "";
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

ResultCallback ExportFrame::fromExport(ExportCallback callback)
{
    // A lambda around a null pointer would make a non-empty function and defeat the callers' tests
    // for a missing callback.
    if (!callback)
        return {};
    return [callback](unsigned short code, const char* data) { callback(code, data ? data : ""); };
}

ResultCallback ExportFrame::fromExportW(ExportCallbackW callback)
{
    if (!callback)
        return {};
    return [callback](
               unsigned short code, const char* data) { callWideCallback(callback, code, data); };
}

void ExportFrame::callWideCallback(ExportCallbackW callback, unsigned short code, const char* text)
{
    if (!callback)
        return;
    const std::wstring wide = QString::fromUtf8(text ? text : "").toStdWString();
    callback(code, wide.c_str());
}

bool ExportFrame::requestIsSecret(const char* funcName)
{
    return named(funcName, {"zlRsaEncodeAsync"});
}

bool ExportFrame::answerIsSecret(const char* funcName)
{
    return named(funcName, {"loginCumora"});
}

bool ExportFrame::blockingAnswerIsSecret()
{
    return t_secretAnswer;
}

ExportFrame::SecretAnswerScope::SecretAnswerScope(bool secret)
    : m_previous(t_secretAnswer)
{
    t_secretAnswer = secret;
}

ExportFrame::SecretAnswerScope::~SecretAnswerScope()
{
    // Restores the earlier value instead of false: a blocking call made inside another one's
    // callback must leave the outer call's flag as it was.
    t_secretAnswer = m_previous;
}

bool ExportFrame::isInitialised()
{
    return TarsicCore::isUp();
}

void ExportFrame::rejectEmptyCallback(const char* funcName)
{
    TLOG_ERROR("CALLBACK_IS_NULL, err: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
    (void)funcName;
}

void ExportFrame::answerNotInitialised(const char* funcName, const ResultCallback& callback)
{
    TLOG_ERROR("{} called before the SDK is initialised", funcName ? funcName : "");
    if (callback)
        callback(ERR_COMMON, notInitialisedText);
}

bool ExportFrame::refuseDeepRequest(const char* json, const ResultCallback& callback)
{
    // A null request is not refused; the bindings turn it into an empty text.
    if (!json || !JsonDepth::exceeds(json, JsonDepth::limit))
        return false;
    const std::string text = JsonDepth::tooDeepText();
    TLOG_ERROR("request refused: {}", text);
    RequestGuard::call(callback, ERR_JSON_EXCEPTION, text.c_str());
    return true;
}

void ExportFrame::logBegin(const char* funcName, const char* operationName)
{
    qDebug().noquote() << QString::fromUtf8(operationName) + " begin";
    if (auto logger = SpdLogger::getSpdLog()) {
        // A failure to write the log must not stop the export. File and line are those of this
        // function for every export, so funcName tells them apart.
        try {
            logger->log(spdlog::level::debug, "[{}:{}:{}] {} begin", __FILE__,
                funcName ? funcName : "", __LINE__, operationName);
        } catch (...) {
        }
    }
}

void ExportFrame::logEscaped(const char* funcName)
{
    TLOG_ERROR("{} stopped by an exception", funcName ? funcName : "");
}

std::int64_t ExportFrame::effectiveTimeout(std::int64_t declaredMs)
{
    const std::int64_t value = testhook::timeoutOverride();
    // Zero or less means no override: with 16000 declared, an override of 50 gives 50 and 0 gives
    // 16000.
    return value > 0 ? value : declaredMs;
}

void ExportFrame::dispatch(
    BoundOperation op, const char* data, ResultCallback callback, const char* funcName)
{
    // Loaded once, so the pointer tested is the pointer called.
    const Dispatcher dispatcher = g_dispatcher.load();
    if (!dispatcher) {
        answerNotInitialised(funcName, callback);
        return;
    }
    dispatcher(std::move(op), data, std::move(callback), funcName);
}

void ExportFrame::setDispatcher(Dispatcher dispatcher)
{
    g_dispatcher = dispatcher;
}

// Keeps the header's templates free of blockingrunner.h, which itself includes exportframe.h.
void ExportFrame::runMulti(const char* funcName, BoundOperation op, const char* data,
    ResultCallback callback, std::int64_t firstWaitMs, std::vector<unsigned short> continuing)
{
    BlockingRunner::runMulti(
        funcName, std::move(op), data, std::move(callback), firstWaitMs, std::move(continuing));
}
