#pragma once

// A terminal's binding to the cloud service and the cloud's player lists: the binding state, a
// bare serial number, the player-list request (with its body) and two cloud replies made of a
// status list and a data part.

#include "records/cloudbinding/cloudbindingrecords.h"
#include "records/cloudplayer/cloudplayerrecords.h"
#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// A terminal's binding state with its binding data.
struct BindPlayerInfo {
    bool isBind = false;
    std::string errorDescription;
    std::string baseUrl;
    std::string password;
    std::string username;
    std::string serverPlayerName;
    std::vector<std::int32_t> status;
    BindPlayerData data;
};
NS_DECLARE_JSON(BindPlayerInfo);

// A terminal's serial number with its binding state.
struct GetBindPlayer {
    std::string sn;
    BindPlayerInfo playerInfo;
};
NS_DECLARE_JSON(GetBindPlayer);

// A terminal's serial number alone.
struct GetBindPlayerSn {
    std::string sn;
};
NS_DECLARE_JSON(GetBindPlayerSn);

// The body of the cloud's player-list request: account and player type number.
struct CloudPlayerListPlayerInfoData {
    std::string username;
    std::string password;
    std::int32_t playerType = 0;
};
NS_DECLARE_JSON(CloudPlayerListPlayerInfoData);

// The host's player-list request: the cloud address and the request body.
struct CloudPlayerListPlayerInfo {
    std::string host;
    CloudPlayerListPlayerInfoData data;
};
NS_DECLARE_JSON(CloudPlayerListPlayerInfo);

// One terminal's serial number with a player-list request.
struct CloudPlayerList {
    std::string sn;
    CloudPlayerListPlayerInfo playerInfo;
};
NS_DECLARE_JSON(CloudPlayerList);

// A player-list request with address, account and player type in one object.
struct GetCloudPlayerListData {
    std::string url;
    std::string username;
    std::string password;
    std::int32_t playerType = 0;
};
NS_DECLARE_JSON(GetCloudPlayerListData);

// A cloud player-list reply: status codes and the list data.
struct GetCloudPlayerListReturnData {
    std::vector<std::int32_t> status;
    PlayerListReturnData playerListReturnData;
};
NS_DECLARE_JSON(GetCloudPlayerListReturnData);

// A cloud reply with status codes and identifiers (data is read first).
struct GetIdentifierResponceData {
    std::vector<std::int32_t> status;
    IdentifierList data;
};
NS_DECLARE_JSON(GetIdentifierResponceData);

} // namespace ns
