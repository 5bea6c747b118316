#pragma once

#include "dispatchrows.h"
#include "staticregistry.h"

#include <string>
#include <unordered_map>

// Finds an API name of the test window in the dispatch rows and calls the row's static with the
// request text, exactly as given, and the result forwarder.
class ApiDispatcher {
public:
    enum class Outcome {
        Sent, // the static ran
        NoRow, // the name sends nothing (placeholders, names without an operation)
        NoStatic, // the row's static is not in this build of the SDK
    };

    explicit ApiDispatcher(const StaticRegistry& statics = StaticRegistry::sdk());

    Outcome dispatch(
        const std::string& apiName, const std::string& request, ResultCallback forwarder) const;
    // The row of a name (whole name, byte-exact), or nullptr.
    const DispatchRow* row(const std::string& apiName) const;

private:
    const StaticRegistry& m_statics;
    std::unordered_map<std::string, const DispatchRow*> m_rows;
};
