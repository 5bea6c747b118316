#pragma once

// Cloud binding of a player and the remote-monitoring settings: the host's binding requests,
// the binding data and player lists, the cloud's binding and player-list replies.

#include "records/cloudaccount/cloudaccountrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One player of a binding.
struct BindPlayerPlayerList {
    std::string identifier;
    bool isUsed = false;
    std::string name;
    std::string playerIdentifier;
};
NS_DECLARE_JSON(BindPlayerPlayerList);

// The binding data: a cloud token and the players to bind.
struct BindPlayerData {
    std::string token;
    std::vector<BindPlayerPlayerList> playerList;
};
NS_DECLARE_JSON(BindPlayerData);

// The cloud binding: the service's base address, whether the account lives on the new cloud
// platform, the account and the binding data.
struct SetBindPlayerInfo {
    std::string baseUrl;
    bool isNewCumora = false;
    std::string password;
    std::string username;
    BindPlayerData data;
};
NS_DECLARE_JSON(SetBindPlayerInfo);

// The host's request of setBindPlayer.
struct SetBindPlayer {
    std::string sn;
    SetBindPlayerInfo playerInfo;
};
NS_DECLARE_JSON(SetBindPlayer);

// One player of a cloud player list. "playerIdentifier" is left as it was when it is null or
// absent.
struct GetPlayerListResponseplayerList {
    std::string name;
    std::string identifier;
    bool isUsed = false;
    std::string playerIdentifier;
    bool litePlayerRegister = false;
};
NS_DECLARE_JSON(GetPlayerListResponseplayerList);

// The data part of a cloud player list: a token and the players.
struct GetPlayerListResponseData {
    std::string token;
    std::vector<GetPlayerListResponseplayerList> playerList;
};
NS_DECLARE_JSON(GetPlayerListResponseData);

// A cloud binding reply.
struct getBindPlayerResponseInfo {
    bool isBind = false;
    std::string baseUrl;
    std::string username;
    std::string password;
    GetPlayerListResponseData data;
};
NS_DECLARE_JSON(getBindPlayerResponseInfo);

// A cloud player-list reply. The player record is read from "data" and written to
// "playerInfo".
struct getPlayerListResponseInfo {
    std::vector<std::int32_t> status;
    GetPlayerListResponseData data;
};
NS_DECLARE_JSON(getPlayerListResponseInfo);

// The host's request of newSetBindPlayer.
struct newPlayerBoundingInfo {
    PlayerBoundingInfo data;
    std::string baseUrl;
    std::string token;
};
NS_DECLARE_JSON(newPlayerBoundingInfo);

// The remote-monitoring settings: on or off, the service's address and the user name.
struct SetTendraRequestInfo {
    bool state = false;
    std::string url;
    std::string username;
};
NS_DECLARE_JSON(SetTendraRequestInfo);

// The host's request of setTendraConfigInfo.
struct SetTendraConfigInfo {
    std::string sn;
    SetTendraRequestInfo requestInfo;
};
NS_DECLARE_JSON(SetTendraConfigInfo);

} // namespace ns
