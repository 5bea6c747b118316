/*
 * Fills a map from static name to callable once, from the export list plus a few entries added by
 * hand, and answers lookups from it.
 */
#include "staticregistry.h"

#include "tarsiccoreasync/tarsiccoreasync.h"

const StaticRegistry& StaticRegistry::sdk()
{
    static const StaticRegistry registry = [] {
        StaticRegistry statics;
// #Static turns the first macro argument into the key, so key and function cannot drift apart. The
// other two macros expand to nothing, so their list entries register no static here.
#define TARSIC_EXPORT_OP(Static, ...) statics.add(#Static, &TarsicCoreAsync::Static);
#define TARSIC_EXPORT_FN(...)
#define TARSIC_EXPORT_MULTI(...)
#include "exportlist.def"
#undef TARSIC_EXPORT_OP
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_MULTI
        // The statics of their own shape that the test window reaches.
        statics.add("zlLoginAsync", &TarsicCoreAsync::zlLoginAsync);
        statics.add("zlSetTerminalInfoAsync", &TarsicCoreAsync::zlSetTerminalInfoAsync);
        statics.add("zlDelTerminalInfoAsync", &TarsicCoreAsync::zlDelTerminalInfoAsync);
        statics.add("zlGetTerminalInfoAsync", &TarsicCoreAsync::zlGetTerminalInfoAsync);
        statics.add("zlSearchAppointIpAsync", &TarsicCoreAsync::zlSearchAppointIpAsync);
        statics.add("zlSearchRangeIpAsync", &TarsicCoreAsync::zlSearchRangeIpAsync);
        // zlPingAsync has no request parameter; the lambda gives it the StaticCall shape and drops
        // the request.
        statics.add("zlPingAsync", [](const char*, ResultCallback callback) {
            TarsicCoreAsync::zlPingAsync(std::move(callback));
        });
        statics.add("zlLogOutAsync", [](const char*, ResultCallback callback) {
            TarsicCoreAsync::zlLogOutAsync(std::move(callback));
        });
        return statics;
    }();
    return registry;
}

void StaticRegistry::add(const std::string& name, StaticCall call)
{
    // A second add() under the same name replaces the first call.
    m_statics[name] = std::move(call);
}

const StaticRegistry::StaticCall* StaticRegistry::find(const std::string& name) const
{
    const auto it = m_statics.find(name);
    // The pointer survives later add() calls, since map nodes do not move.
    return it == m_statics.end() ? nullptr : &it->second;
}

std::vector<std::string> StaticRegistry::names() const
{
    std::vector<std::string> list;
    for (const auto& entry : m_statics)
        list.push_back(entry.first);
    return list;
}
