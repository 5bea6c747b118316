#pragma once

// The declaring and defining expansions of a module's operation list (see
// operationtable/terminaloperation.h for the columns).
//
// Header of module M:
//   class TARSIC_EXPORT M : public IModule {
//   public:
//       M(ITarsicRequester& requester, IDataManager& dataManager);
//       TARSIC_DECLARE_TERMINAL_OPERATIONS("m/moperations.def")   -- see below
//   };
// Source of module M:
//   #define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(M, __VA_ARGS__)
//   #define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(M, __VA_ARGS__)
//   #include "m/moperations.def"
//   #undef TERMINAL_OPERATION
//   #undef TERMINAL_OPERATION_BUILT
// A module whose commands all travel on the second channel defines its rows with
// TARSIC_DEFINE_CHANNEL_OPERATION(M, TCP_MODE_SYSSET, __VA_ARGS__) instead.

#include "operationtable/operationrunner.h"
#include "operationtable/terminaloperation.h"

#include <string>
#include <utility>

#define TARSIC_DECLARE_TERMINAL_OPERATION(name, ...)                                               \
    void name(const std::string& json, ResultCallback callback);

#define TARSIC_DEFINE_TERMINAL_OPERATION(                                                          \
    Class, name, what, type, action, Request, Payload, Check, Effect)                              \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        using namespace oprow;                                                                     \
        static constexpr TerminalOperation row                                                     \
            = oprow::row<Request, Payload, Check, Effect>(#name, what, type, action);              \
        OperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));          \
    }

#define TARSIC_DEFINE_BUILT_OPERATION(Class, name, what, type, action, buildFunction)              \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        static constexpr TerminalOperation row                                                     \
            = oprow::builtRow(#name, what, type, action, buildFunction);                           \
        OperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));          \
    }

#define TARSIC_DEFINE_CHANNEL_OPERATION(                                                           \
    Class, tcpMode, name, what, type, action, Request, Payload, Check, Effect)                     \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        using namespace oprow;                                                                     \
        static constexpr TerminalOperation row = oprow::onChannel(                                 \
            oprow::row<Request, Payload, Check, Effect>(#name, what, type, action), tcpMode);      \
        OperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));          \
    }
