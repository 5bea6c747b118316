#pragma once

// Expansions of the export list's entries (exportlist.def). One entry gives every form of an
// operation; the list is expanded three times:
//   - inside the statics class (TarsicCoreAsync): TARSIC_DECLARE_EXPORT_OP per operation;
//   - in the statics' source: TARSIC_DEFINE_EXPORT_STATIC per operation;
//   - in the exported functions' source: TARSIC_DEFINE_EXPORT_FN, TARSIC_DEFINE_EXPORT_C and
//     TARSIC_DEFINE_EXPORT_MULTI (C functions, wide twins, blocking functions).
// The build writes the C declarations of the same list into exporttarsiccoreasync.h,
// exporttarsiccoreasyncunicode.h and exporttarsiccore.h (exportlist.cmake).
//
// The entries:
//   TARSIC_EXPORT_OP(Static, Getter, Operation, "logName", Forms, Blocking, Runner, TimeoutMs)
//     Static     the static's name, also the C function's ("zlGetVolumeAsync")
//     Getter     a function `std::shared_ptr<Module> ()` giving the module at call time
//                (TarsicCore::getVolumeController)
//     Operation  the module's member `void (const std::string&, ResultCallback)`
//     "logName"  "" or the operation name of the logging form's begin lines; a blocking
//                function of the entry then writes begin lines with its own name
//     Forms      CW  C function and wide twin (Static + "W"), both exported
//                C   C function only          W   wide twin exported, C function built hidden
//                HIDDEN  both built with C linkage, not exported       NONE  static only
//     Blocking   the blocking function's name (`_` with Runner NONE)
//     Runner     FUNC (ExportCallback) or FUNC_STD (ResultCallback): BlockingRunner::exportFuncAPI;
//                FEEDBACK (ExportCallback): exportFuncFeedBackAPI; COLLECTOR (ResultCallback):
//                exportCollectorCallBack; NONE: no blocking function
//     TimeoutMs  the blocking function's time-out
//   TARSIC_EXPORT_MULTI(Name, Getter, Operation, FirstWaitSeconds, EXPORTED|HIDDEN, (codes))
//     a progress export over BlockingRunner::runMulti; codes keep the call going
//   TARSIC_EXPORT_FN(Header, ReturnType, Name, (parameters), (body expression))
//     a function of its own shape (the initialisation family); Header ASYNC, UNICODE, BLOCKING
//     (C declarations), BLOCKING_CXX (C++-only declarations) or HIDDEN (not exported)

#include "exportframe/blockingrunner.h"
#include "exportframe/exportframe.h"
#include "tarsiccore_global.h"

#define TARSIC_EXPORT_UNPAREN(...) __VA_ARGS__

#define TARSIC_DECLARE_EXPORT_OP(Static, ...)                                                      \
    static void Static(const char* data, ResultCallback callback);

#define TARSIC_DEFINE_EXPORT_STATIC(Holder, Static, Getter, Operation, LogName, ...)               \
    void Holder::Static(const char* data, ResultCallback callback)                                 \
    {                                                                                              \
        using Module = ExportFrame::ModuleOf<decltype(&Getter)>;                                   \
        ExportFrame::runStatic<&Module::Operation>(                                                \
            #Static, LogName, &Getter, data, std::move(callback));                                 \
    }

// The C function and the wide twin of one static.
#define TARSIC_EXPORT_NARROW(Visibility, Holder, Static)                                           \
    extern "C" Visibility void Static(const char* data, ExportCallback callback)                   \
    try {                                                                                          \
        Holder::Static(data, ExportFrame::fromExport(callback));                                   \
    } catch (...) {                                                                                \
        ExportFrame::logEscaped(#Static);                                                          \
    }
#define TARSIC_EXPORT_WIDE(Visibility, Holder, Static)                                             \
    extern "C" Visibility void Static##W(const char* data, ExportCallbackW callback)               \
    try {                                                                                          \
        Holder::Static(data, ExportFrame::fromExportW(callback));                                  \
    } catch (...) {                                                                                \
        ExportFrame::logEscaped(#Static "W");                                                      \
    }

#define TARSIC_EXPORT_FORMS_CW(Holder, Static)                                                     \
    TARSIC_EXPORT_NARROW(TARSIC_EXPORT, Holder, Static)                                            \
    TARSIC_EXPORT_WIDE(TARSIC_EXPORT, Holder, Static)
#define TARSIC_EXPORT_FORMS_C(Holder, Static) TARSIC_EXPORT_NARROW(TARSIC_EXPORT, Holder, Static)
#define TARSIC_EXPORT_FORMS_W(Holder, Static)                                                      \
    TARSIC_EXPORT_NARROW(, Holder, Static)                                                         \
    TARSIC_EXPORT_WIDE(TARSIC_EXPORT, Holder, Static)
#define TARSIC_EXPORT_FORMS_HIDDEN(Holder, Static)                                                 \
    TARSIC_EXPORT_NARROW(, Holder, Static)                                                         \
    TARSIC_EXPORT_WIDE(, Holder, Static)
#define TARSIC_EXPORT_FORMS_NONE(Holder, Static)

// The blocking function of one entry.
#define TARSIC_EXPORT_BLOCKING_BODY(Blocking, Getter, Operation, LogName, Timeout, Wrapped, Run)   \
    {                                                                                              \
        using Module = ExportFrame::ModuleOf<decltype(&Getter)>;                                   \
        ExportFrame::runBlocking(#Blocking, *(LogName) != '\0', &Getter, &Module::Operation, data, \
            Wrapped, Timeout, &BlockingRunner::Run);                                               \
    }
#define TARSIC_EXPORT_BLOCKING_FUNC(Blocking, Getter, Operation, LogName, Timeout)                 \
    extern "C" TARSIC_EXPORT void Blocking(const char* data, ExportCallback callback) try          \
    TARSIC_EXPORT_BLOCKING_BODY(Blocking, Getter, Operation, LogName, Timeout,                     \
        ExportFrame::fromExport(callback), exportFuncAPI) catch (...)                              \
    {                                                                                              \
        ExportFrame::logEscaped(#Blocking);                                                        \
    }
#define TARSIC_EXPORT_BLOCKING_FUNC_STD(Blocking, Getter, Operation, LogName, Timeout)             \
    extern "C" TARSIC_EXPORT void Blocking(const char* data, ResultCallback callback) try          \
    TARSIC_EXPORT_BLOCKING_BODY(Blocking, Getter, Operation, LogName, Timeout,                     \
        std::move(callback), exportFuncAPI) catch (...)                                            \
    {                                                                                              \
        ExportFrame::logEscaped(#Blocking);                                                        \
    }
#define TARSIC_EXPORT_BLOCKING_FEEDBACK(Blocking, Getter, Operation, LogName, Timeout)             \
    extern "C" TARSIC_EXPORT void Blocking(const char* data, ExportCallback callback) try          \
    TARSIC_EXPORT_BLOCKING_BODY(Blocking, Getter, Operation, LogName, Timeout,                     \
        ExportFrame::fromExport(callback), exportFuncFeedBackAPI) catch (...)                      \
    {                                                                                              \
        ExportFrame::logEscaped(#Blocking);                                                        \
    }
#define TARSIC_EXPORT_BLOCKING_COLLECTOR(Blocking, Getter, Operation, LogName, Timeout)            \
    extern "C" TARSIC_EXPORT void Blocking(const char* data, ResultCallback callback) try          \
    TARSIC_EXPORT_BLOCKING_BODY(Blocking, Getter, Operation, LogName, Timeout,                     \
        std::move(callback), collectorExport) catch (...)                                          \
    {                                                                                              \
        ExportFrame::logEscaped(#Blocking);                                                        \
    }
#define TARSIC_EXPORT_BLOCKING_NONE(Blocking, Getter, Operation, LogName, Timeout)

// Everything but the static of one operation entry, for the statics class Holder.
#define TARSIC_DEFINE_EXPORT_C(                                                                    \
    Holder, Static, Getter, Operation, LogName, Forms, Blocking, Runner, Timeout)                  \
    TARSIC_EXPORT_FORMS_##Forms(Holder, Static)                                                    \
        TARSIC_EXPORT_BLOCKING_##Runner(Blocking, Getter, Operation, LogName, Timeout)

#define TARSIC_EXPORT_VISIBILITY_EXPORTED TARSIC_EXPORT
#define TARSIC_EXPORT_VISIBILITY_HIDDEN

#define TARSIC_DEFINE_EXPORT_MULTI(Name, Getter, Operation, FirstWaitSeconds, Visibility, Codes)   \
    extern "C" TARSIC_EXPORT_VISIBILITY_##Visibility void Name(                                    \
        const char* data, ExportCallback callback)                                                 \
    try {                                                                                          \
        using Module = ExportFrame::ModuleOf<decltype(&Getter)>;                                   \
        ExportFrame::runMultiExport(#Name, &Getter, &Module::Operation, data,                      \
            ExportFrame::fromExport(callback), (FirstWaitSeconds)*1000LL,                          \
            {TARSIC_EXPORT_UNPAREN Codes});                                                        \
    } catch (...) {                                                                                \
        ExportFrame::logEscaped(#Name);                                                            \
    }

#define TARSIC_EXPORT_VISIBILITY_ASYNC TARSIC_EXPORT
#define TARSIC_EXPORT_VISIBILITY_UNICODE TARSIC_EXPORT
#define TARSIC_EXPORT_VISIBILITY_BLOCKING TARSIC_EXPORT
#define TARSIC_EXPORT_VISIBILITY_BLOCKING_CXX TARSIC_EXPORT

#define TARSIC_DEFINE_EXPORT_FN(Header, Ret, Name, Params, Body)                                   \
    extern "C" TARSIC_EXPORT_VISIBILITY_##Header Ret Name Params                                   \
    try {                                                                                          \
        return Body;                                                                               \
    } catch (...) {                                                                                \
        ExportFrame::logEscaped(#Name);                                                            \
        return ExportFrame::failureValue<Ret>();                                                   \
    }
