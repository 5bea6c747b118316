/*
 * Defines the JSON readers and writers of the server records from their key lists, and a
 * hand-written reader for the node lists by language, which takes known languages and ignores
 * other keys.
 */
#include "records/server/serverrecords.h"

#include "records/engine/recordengine.h"

#include <string_view>

NS_RECORD(ServerInfo, absentFails, NS_FIELD(label, optional), NS_FIELD(node, optional),
    NS_FIELD(islocal, optional));

NS_RECORD(ServerAddressContent, absentFails, NS_FIELD(serverInfo, optional));

NS_RECORD(ServerLang, absentFails, NS_FIELD(lang, required));

NS_RECORD(ServerNodes, absentFails, NS_FIELD(label, optional), NS_FIELD(node, optional));

NS_RECORD(
    serverAddressInfo, absentFails, NS_FIELD(oldServer, required), NS_FIELD(newServer, required));

NS_RECORD(serverAddress, absentFails, NS_FIELD(serverInfo, optional));

NS_RECORD(CumoraServerInfo, absentFails, NS_FIELD(label, optional), NS_FIELD(node, optional));

void ns::from_json(const nlohmann::json& j, ns::CumoraServerLists& value)
{
    // The array order is the reading order, so it decides which lists are already stored when a
    // later one fails.
    static constexpr std::string_view languages[] = {ns::keys::en, ns::keys::zhCn, ns::keys::jp,
        ns::keys::kr, ns::keys::es, ns::keys::fr, ns::keys::kp};
    if (!j.is_object())
        return;
    const auto& object = *j.get_ptr<const nlohmann::json::object_t*>();
    for (const std::string_view language : languages) {
        const auto it = object.find(language);
        if (it == object.end())
            continue;
        // Reading into a local list first keeps the old entry intact if the conversion throws
        // halfway.
        std::vector<ns::CumoraServerInfo> list;
        ns::rec::readValue(it->second, list);
        value[std::string(language)] = std::move(list);
    }
}
