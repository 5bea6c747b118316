/*
 * Turns each row of an operation list into a member function holding a compile-time row and one
 * call to the matching runner. The declaring macro needs only the member's name; the defining ones
 * put the remaining columns into a static constexpr row and pass it on with the class's
 * m_requester and m_dataManager, so a class using them must have both members. The row is static,
 * so the reference given to the runner stays valid after the member returns.
 */
#pragma once

// The declaring and defining expansions of a module's operation list (see
// operationtable/terminaloperation.h for the columns). Modules use them through
// operationtable/declareoperations.inc (in the class) and operationtable/defineoperations.inc
// (in the source), which name every kind of row once; a module whose commands all travel on
// the second channel sets TARSIC_OPERATIONS_CHANNEL before it includes the source's list.

#include "operationtable/keyedkeys.h"
#include "operationtable/keyedoperation.h"
#include "operationtable/keyedoperationrunner.h"
#include "operationtable/operationrunner.h"
#include "operationtable/terminaloperation.h"

#include <string>
#include <utility>

// The variadic tail swallows the other columns, so the same list row can be expanded here and by
// the defining macros.
#define TARSIC_DECLARE_TERMINAL_OPERATION(name, ...)                                               \
    void name(const std::string& json, ResultCallback callback);

// The using-directive lets a list write NoPayload, NoCheck and NoEffect unqualified. The call to
// oprow::row must stay qualified: the variable row is already in scope in its own initializer and
// would hide the function. #name makes the member's name the text used in logs, so renaming a
// member renames its log entries too.
#define TARSIC_DEFINE_TERMINAL_OPERATION(                                                          \
    Class, name, what, type, action, Request, Payload, Check, Effect)                              \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        using namespace oprow;                                                                     \
        static constexpr TerminalOperation row                                                     \
            = oprow::row<Request, Payload, Check, Effect>(#name, what, type, action);              \
        OperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));          \
    }

// builtRow sets no reply hook, so answers to such a row go to the host without one; buildFunction
// must match BuildRequest and do its own checks through PreparedRequest::refusal.
#define TARSIC_DEFINE_BUILT_OPERATION(Class, name, what, type, action, buildFunction)              \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        static constexpr TerminalOperation row                                                     \
            = oprow::builtRow(#name, what, type, action, buildFunction);                           \
        OperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));          \
    }

// The same row as the terminal macro makes, passed through onChannel, which changes nothing but
// tcpMode; payload, checks and effects behave alike on both channels.
#define TARSIC_DEFINE_CHANNEL_OPERATION(                                                           \
    Class, tcpMode, name, what, type, action, Request, Payload, Check, Effect)                     \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        using namespace oprow;                                                                     \
        static constexpr TerminalOperation row = oprow::onChannel(                                 \
            oprow::row<Request, Payload, Check, Effect>(#name, what, type, action), tcpMode);      \
        OperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));          \
    }

// The key is a plain argument of readRow, while Kind, Reply and Data are template arguments and so
// are fixed at compile time.
#define TARSIC_DEFINE_KEYED_READ(Class, name, key, Kind, Reply, Data)                              \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        using namespace keyedrow;                                                                  \
        static constexpr KeyedOperation row = keyedrow::readRow<Kind, Reply, Data>(#name, key);    \
        KeyedOperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));     \
    }

// Takes no key column: the request body comes from the body column, which is a template argument
// and must therefore be a compile-time constant such as a function.
#define TARSIC_DEFINE_KEYED_READ_BUILT(Class, name, Request, body, Kind, Reply, Data)              \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        using namespace keyedrow;                                                                  \
        static constexpr KeyedOperation row                                                        \
            = keyedrow::builtReadRow<Request, body, Kind, Reply, Data>(#name);                     \
        KeyedOperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));     \
    }

// Has no using-directive for keyedrow, unlike the two read macros, so its columns must be names
// that resolve in the module's own scope.
#define TARSIC_DEFINE_KEYED_WRITE(Class, name, key, Request, Document, Data)                       \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        static constexpr KeyedOperation row                                                        \
            = keyedrow::writeRow<Request, Document, Data>(#name, key);                             \
        KeyedOperationRunner::run(row, m_requester, m_dataManager, json, std::move(callback));     \
    }
