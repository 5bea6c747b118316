#pragma once

// The cloud service's player records: the player list it returns, the host's player-name and
// player-number requests with the bodies sent for them, and the terminals' node servers.

#include "records/cloudaccount/cloudaccountrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One player of the cloud player list. Every key is optional on reading.
struct PlayerListReturnPlayerList {
    std::string name;
    std::string identifier;
    bool isUsed = false;
    std::string playerIdentifier;
    bool litePlayerRegister = false;
};
NS_DECLARE_JSON(PlayerListReturnPlayerList);

struct PlayerListReturnData {
    std::string token;
    std::vector<PlayerListReturnPlayerList> playerListReturnPlayerList;
};
NS_DECLARE_JSON(PlayerListReturnData);

// The host's player-name check: the name with its token, and the service's base address.
struct PlayerNameData {
    PlayerName data;
    std::string baseUrl;
};
NS_DECLARE_JSON(PlayerNameData);

// The host's player-identifier request: the number with its token, and the base address.
struct PlayerNumberData {
    PlayerNumber data;
    std::string baseUrl;
};
NS_DECLARE_JSON(PlayerNumberData);

// The body of the player-name check sent to the cloud service.
struct Name {
    std::string playerName;
};
NS_DECLARE_JSON(Name);

// The body of the player-identifier request sent to the cloud service.
struct Number {
    std::int32_t number = 0;
};
NS_DECLARE_JSON(Number);

// One terminal's cloud node server.
struct NodeServerListData {
    std::string sn;
    std::string nodeServerName;
    std::string nodeServerAddress;
    std::string nodeServerId;
};
NS_DECLARE_JSON(NodeServerListData);

struct NodeServerList {
    std::vector<NodeServerListData> nodeServerListData;
};
NS_DECLARE_JSON(NodeServerList);

} // namespace ns
