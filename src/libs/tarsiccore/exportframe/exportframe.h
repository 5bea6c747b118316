#pragma once

#include "exportframe/exportcallback.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// A module operation bound to a copy of its module's pointer: the module lives as long as the
// binding, even when a later initialisation replaces the core's module meanwhile.
using BoundOperation = std::function<void(const char* json, ResultCallback callback)>;

// The shared steps of every exported function: the wrapping of the host's C callback, the
// binding of a module operation, the rules for a missing callback, for a call before
// initialisation and for a request nested too deep, and the bodies that the export list
// (exportlist.def, through exportframe/exportmacros.h) expands into the statics, the C functions,
// their wide twins and the blocking functions. The templates run in the caller's binary; everything
// else is here.
class TARSIC_EXPORT ExportFrame {
public:
    // The module type behind a getter `std::shared_ptr<M> (*)()`.
    template <class Getter> struct ModuleOfGetter;
    template <class M> struct ModuleOfGetter<std::shared_ptr<M> (*)()> {
        using type = M;
    };
    template <class Getter> using ModuleOf = typename ModuleOfGetter<Getter>::type;

    // The host's pointer as a ResultCallback; an empty one for a null pointer.
    static ResultCallback fromExport(ExportCallback callback);
    // The same for a wide-text callback: each result text is converted (callWideCallback).
    static ResultCallback fromExportW(ExportCallbackW callback);
    // UTF-8 text (null: empty) to the platform's wide text, handed to the host with the code
    // unchanged; the wide text lives until the host's callback returns.
    static void callWideCallback(ExportCallbackW callback, unsigned short code, const char* text);

    // A C text as a std::string; null gives the empty text.
    static std::string text(const char* value)
    {
        return value ? std::string(value) : std::string();
    }

    // True once an initialisation has succeeded (the core's flag).
    static bool isInitialised();

    // The error line of an export whose callback is empty ("CALLBACK_IS_NULL, err: callback is
    // null"); the export then runs nothing.
    static void rejectEmptyCallback(const char* funcName);
    // The answer of an export called before initialisation (or whose module is not built): one
    // callback with ERR_COMMON and "sdk not initialised", on the caller's thread.
    static void answerNotInitialised(const char* funcName, const ResultCallback& callback);
    // The begin lines of the logging form: the Qt debug text "<name> begin" and the debug line
    // "[file:<exported name>:line] <name> begin".
    static void logBegin(const char* funcName, const char* operationName);
    // An exception stopped at an exported function's boundary.
    static void logEscaped(const char* funcName);

    static constexpr const char* notInitialisedText = "sdk not initialised";

    // Exports whose request or answer is itself a secret rather than a JSON text with keys to
    // mask (the plaintext that zlRsaEncodeAsync encrypts, the token that loginCumora answers):
    // their log lines tell its length only (LogMask::lengthOnly).
    static bool requestIsSecret(const char* funcName);
    static bool answerIsSecret(const char* funcName);
    // True while a blocking export whose answer is a secret runs on this thread: the runners
    // read it when they start.
    static bool blockingAnswerIsSecret();
    class SecretAnswerScope {
    public:
        explicit SecretAnswerScope(bool secret);
        ~SecretAnswerScope();
        SecretAnswerScope(const SecretAnswerScope&) = delete;
        SecretAnswerScope& operator=(const SecretAnswerScope&) = delete;

    private:
        bool m_previous;
    };

    // The module a call runs on, held by the caller until the operation returns; before
    // initialisation (or without the module) the answer above and an empty pointer.
    template <class M>
    static std::shared_ptr<M> initialisedModule(
        const char* funcName, std::shared_ptr<M> (*getter)(), const ResultCallback& callback)
    {
        std::shared_ptr<M> module = getter();
        if (!module || !isInitialised()) {
            answerNotInitialised(funcName, callback);
            return nullptr;
        }
        return module;
    }

    // What runs an asynchronous export's operation: the dispatcher above the frame installs
    // itself (TarsicCoreAsync::exportFuncAPIAsync) while the library loads, so that the frame
    // never includes it.
    using Dispatcher = void (*)(
        BoundOperation op, const char* data, ResultCallback callback, const char* funcName);
    static void setDispatcher(Dispatcher dispatcher);

    // A request nested deeper than the SDK reads (JsonDepth::limit) is answered once with
    // ERR_JSON_EXCEPTION and JsonDepth::tooDeepText() and reaches no operation: the library and
    // the modules copy, write and walk documents recursively. True when it was refused.
    static bool refuseDeepRequest(const char* json, const ResultCallback& callback);

    // Binds a module operation `void M::op(const std::string&, ResultCallback)` to the module.
    // Every binding refuses a request nested too deep before the operation sees it.
    template <class M, class Op> static BoundOperation bind(std::shared_ptr<M> module, Op op)
    {
        return [module = std::move(module), op](const char* json, ResultCallback callback) {
            if (!refuseDeepRequest(json, callback))
                ((*module).*op)(text(json), std::move(callback));
        };
    }

    // The same for a dispatch that runs the operation before it returns: the caller's copy of
    // the module's pointer keeps the module for the call, so the binding holds a plain pointer
    // (and fits in the function object without an allocation of its own).
    template <auto Op, class M> static BoundOperation bindForCall(M* module)
    {
        return [module](const char* json, ResultCallback callback) {
            if (!refuseDeepRequest(json, callback))
                (module->*Op)(text(json), std::move(callback));
        };
    }

    // The body of an asynchronous static: empty callback rejected; begin lines of the logging
    // form (logName not empty); before initialisation the answer above; otherwise the module's
    // operation through TarsicCoreAsync::exportFuncAPIAsync, on the caller's thread.
    template <auto Op, class M>
    static void runStatic(const char* funcName, const char* logName, std::shared_ptr<M> (*getter)(),
        const char* data, ResultCallback callback)
    {
        if (!callback) {
            rejectEmptyCallback(funcName);
            return;
        }
        if (logName && *logName)
            logBegin(funcName, logName);
        const std::shared_ptr<M> module = initialisedModule(funcName, getter, callback);
        if (module)
            dispatch(bindForCall<Op>(module.get()), data, std::move(callback), funcName);
    }

    // The body of a blocking single-result export: the module operation through one of the
    // blocking runners (BlockingRunner), with the export's time-out (or the test override).
    using Runner = void (*)(BoundOperation, const char*, ResultCallback, std::int64_t);
    template <class M, class Op>
    static void runBlocking(const char* funcName, bool logBeginLines,
        std::shared_ptr<M> (*getter)(), Op op, const char* data, ResultCallback callback,
        std::int64_t timeoutMs, Runner runner)
    {
        if (logBeginLines)
            logBegin(funcName, funcName);
        std::shared_ptr<M> module = initialisedModule(funcName, getter, callback);
        if (!module)
            return;
        const SecretAnswerScope secret(answerIsSecret(funcName));
        runner(bind(std::move(module), op), data, std::move(callback), effectiveTimeout(timeoutMs));
    }

    // The body of a multi-callback blocking export (BlockingRunner::runMulti).
    template <class M, class Op>
    static void runMultiExport(const char* funcName, std::shared_ptr<M> (*getter)(), Op op,
        const char* data, ResultCallback callback, std::int64_t firstWaitMs,
        std::vector<unsigned short> continuing)
    {
        std::shared_ptr<M> module = initialisedModule(funcName, getter, callback);
        if (!module)
            return;
        runMulti(funcName, bind(std::move(module), op), data, std::move(callback),
            effectiveTimeout(firstWaitMs), std::move(continuing));
    }

    // A blocking export's time-out, or the one a test set for every blocking export.
    static std::int64_t effectiveTimeout(std::int64_t declaredMs);

    // The value an exported C function returns when an exception stopped it.
    template <class R> static R failureValue()
    {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R(1); // ERR_COMMON
    }

private:
    static void dispatch(
        BoundOperation op, const char* data, ResultCallback callback, const char* funcName);
    static void runMulti(const char* funcName, BoundOperation op, const char* data,
        ResultCallback callback, std::int64_t firstWaitMs, std::vector<unsigned short> continuing);
};
