#pragma once

// A terminal's wired interfaces as the host sets them, the shape of a hotspot setting, and the
// terminal's network-check settings as it reports them to the keyed read "NETWORK_CHECK".

#include "records/engine/recorddecl.h"
#include "records/wifinetwork/wifinetworkrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One wired interface. All seven keys are written whatever "dhcp" holds.
struct Ethernets {
    std::int32_t scopeId = -1;
    std::string name;
    bool dhcp = false;
    std::string ip;
    std::string mask;
    std::string gateWay;
    std::vector<std::string> dns;
};
NS_DECLARE_JSON(Ethernets);

// The list of wired interfaces sent to the terminal.
struct EthernetDetail {
    std::vector<Ethernets> ethernets;
};
NS_DECLARE_JSON(EthernetDetail);

// The host's request that sets the wired interfaces.
struct EthernetInfo {
    std::string sn;
    EthernetDetail taskInfo;
};
NS_DECLARE_JSON(EthernetInfo);

// The values of an access-point (hotspot) setting.
struct APNetworkInfo {
    std::string aliasName;
    std::string suffix;
    std::string password;
    std::int32_t channelID = 0;
};
NS_DECLARE_JSON(APNetworkInfo);

// An access-point setting for one terminal.
struct APNetwork {
    std::string sn;
    APNetworkInfo taskInfo;
};
NS_DECLARE_JSON(APNetwork);

// The network-check settings.
struct GetNetworkCheckTaskArrayData {
    std::vector<GetNetworkCheckConfigs> networkConfigs;
    bool enable = false;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(GetNetworkCheckTaskArrayData);

// One result element of the network-check reply.
struct GetNetworkCheckTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t status = 0;
    GetNetworkCheckTaskArrayData data;
};
NS_DECLARE_JSON(GetNetworkCheckTaskArray);

// The terminal's reply to the network-check read.
struct GetNetworkCheckInfo {
    std::string currentTime;
    std::vector<GetNetworkCheckTaskArray> taskArray;
};
NS_DECLARE_JSON(GetNetworkCheckInfo);

} // namespace ns
