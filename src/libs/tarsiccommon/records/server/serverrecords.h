#pragma once

// Server lists: the stored time- and node-server lists, one server, a server replacement, the
// nodes of the remote-monitoring service and of the cloud platform, and the reader of the cloud
// node lists by language.

#include "records/engine/recorddecl.h"

#include <map>
#include <string>
#include <vector>

namespace ns {

// One server: its label, its address and whether it is a local entry.
struct ServerInfo {
    std::string label;
    std::string node;
    bool islocal = true;
};
NS_DECLARE_JSON(ServerInfo);

// A stored list of servers.
struct ServerAddressContent {
    std::vector<ServerInfo> serverInfo;
};
NS_DECLARE_JSON(ServerAddressContent);

// The language of the server list a query asks for.
struct ServerLang {
    std::string lang;
};
NS_DECLARE_JSON(ServerLang);

// One node of the remote-monitoring service.
struct ServerNodes {
    std::string label;
    std::string node;
};
NS_DECLARE_JSON(ServerNodes);

// A stored server and its replacement.
struct serverAddressInfo {
    ServerInfo oldServer;
    ServerInfo newServer;
};
NS_DECLARE_JSON(serverAddressInfo);

struct serverAddress {
    std::vector<serverAddressInfo> serverInfo;
};
NS_DECLARE_JSON(serverAddress);

// One node of the cloud platform.
struct CumoraServerInfo {
    std::string label;
    std::string node;
};
NS_DECLARE_JSON(CumoraServerInfo);

// The cloud node lists by language text.
using CumoraServerLists = std::map<std::string, std::vector<CumoraServerInfo>>;

// Reads the lists of the seven languages "en", "zh-cn", "jp", "kr", "es", "fr" and "kp" that the
// object holds into the map, replacing those entries; other entries and other keys stay as they
// were, and each list is stored as soon as it is read.
TARSICCOMMON_EXPORT void from_json(const nlohmann::json& j, CumoraServerLists& value);

} // namespace ns
