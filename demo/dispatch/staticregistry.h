#pragma once

#include "tarsiccorecommon/tarsiccoretypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The TarsicCoreAsync statics by name. The SDK's registry is written from the export list, so it
// grows with it; tests build one of recording fakes under the same names.
class StaticRegistry {
public:
    using StaticCall = std::function<void(const char* request, ResultCallback callback)>;

    // Every static of the SDK that the dispatcher can call: the operations of the export list and
    // the statics of their own shape (log-in, searches, terminal records, ping, cloud log-out;
    // the last two ignore the request).
    static const StaticRegistry& sdk();

    void add(const std::string& name, StaticCall call);
    // Nullptr when no static has that name (yet).
    const StaticCall* find(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, StaticCall> m_statics;
};
