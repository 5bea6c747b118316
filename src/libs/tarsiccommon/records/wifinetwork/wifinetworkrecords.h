#pragma once

// Wi-Fi and network checks: the network-check targets and requests, the switch between access
// point and station, the hotspot, joining and leaving a network, the Wi-Fi state, the scan
// result and the terminal's status reply.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One network-check target.
struct GetNetworkCheckConfigs {
    std::string address;
    bool enable = false;
    std::int32_t type = 0;
};
NS_DECLARE_JSON(GetNetworkCheckConfigs);

// The host's request of setNetworkCheck.
struct SetNetWorkData {
    std::string sn;
    std::vector<GetNetworkCheckConfigs> data;
};
NS_DECLARE_JSON(SetNetWorkData);

// Whether the network check is on (on by default), and its targets.
struct SetNetWorkTaskArrayData {
    bool enable = true;
    std::vector<GetNetworkCheckConfigs> networkConfigs;
};
NS_DECLARE_JSON(SetNetWorkTaskArrayData);

struct SetNetWorkTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    SetNetWorkTaskArrayData data;
};
NS_DECLARE_JSON(SetNetWorkTaskArray);

struct SetNetWorkInfo {
    Source source;
    std::vector<SetNetWorkTaskArray> taskArray;
};
NS_DECLARE_JSON(SetNetWorkInfo);

// The Wi-Fi mode state to switch to, with the network's name and password.
struct SetWifiApStationSwitchTaskInfo {
    std::int32_t state = 0;
    std::string ssid;
    std::string password;
};
NS_DECLARE_JSON(SetWifiApStationSwitchTaskInfo);

// The host's request of setWifiApStationSwitch.
struct SetWifiApStationSwitch {
    std::string sn;
    SetWifiApStationSwitchTaskInfo taskInfo;
};
NS_DECLARE_JSON(SetWifiApStationSwitch);

// One task of the switch request; it carries no order id.
struct SetWifiApStationSwitchTaskArray {
    std::string type;
    std::int32_t action = 0;
    SetWifiApStationSwitchTaskInfo data;
};
NS_DECLARE_JSON(SetWifiApStationSwitchTaskArray);

struct SetWifiApStationSwitchRequest {
    Source source;
    std::vector<SetWifiApStationSwitchTaskArray> taskArray;
};
NS_DECLARE_JSON(SetWifiApStationSwitchRequest);

// One task whose data is a text.
struct TaskArray {
    std::string type;
    std::int32_t action = 0;
    std::string data;
};
NS_DECLARE_JSON(TaskArray);

// A hotspot: alias name, name suffix, password and channel.
struct WifiAPInfo {
    std::string aliasName;
    std::string suffix;
    std::string password;
    std::int32_t channelId = 0;
};
NS_DECLARE_JSON(WifiAPInfo);

struct WifiAPOpenStatus {
    bool enable = false;
};
NS_DECLARE_JSON(WifiAPOpenStatus);

// The keyed-command body of the hotspot.
struct WifiApStation {
    Source source;
    std::vector<TaskArray> taskArray;
};
NS_DECLARE_JSON(WifiApStation);

// The network to join and its password.
struct WifiConntctInfo {
    std::string ssid;
    std::string password;
};
NS_DECLARE_JSON(WifiConntctInfo);

// The host's request of connectWifiNetwork.
struct WifiConnect {
    std::string sn;
    WifiConntctInfo taskInfo;
};
NS_DECLARE_JSON(WifiConnect);

// The Wi-Fi state a status task reports.
struct WifiCurrentStatusResponseData {
    std::int32_t state = 0;
    std::int32_t orderId = -1;
};
NS_DECLARE_JSON(WifiCurrentStatusResponseData);

struct WifiCurrentStatusResponseTaskArray {
    std::int32_t action = 0;
    WifiCurrentStatusResponseData data;
    std::int32_t errorCode = 0;
    std::int32_t orderId = -1;
    std::int32_t status = 0;
    std::string type;
};
NS_DECLARE_JSON(WifiCurrentStatusResponseTaskArray);

// A terminal's Wi-Fi status reply; every key is read only when present.
struct WifiCurrentStatusResponse {
    std::string currentTime;
    std::vector<WifiCurrentStatusResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(WifiCurrentStatusResponse);

// The network to leave or forget.
struct WifiDisconnectInfo {
    std::string ssid;
};
NS_DECLARE_JSON(WifiDisconnectInfo);

// The host's request of disconnectWifiNetwork and sendForgetWifiCommand.
struct WifiDisconnect {
    std::string sn;
    WifiDisconnectInfo taskInfo;
};
NS_DECLARE_JSON(WifiDisconnect);

// One network of a scan. The three texts are required but may be null, which leaves them as
// they were.
struct WifiListResult {
    std::string bssid;
    std::int32_t level = 0;
    std::string security;
    std::string ssid;
    std::int32_t state = 0;
};
NS_DECLARE_JSON(WifiListResult);

struct WifiListInfo {
    std::vector<WifiListResult> result;
};
NS_DECLARE_JSON(WifiListInfo);

struct WifiStateInfo {
    std::int32_t state = 0;
};
NS_DECLARE_JSON(WifiStateInfo);

// The host's request of setWifiEnabled.
struct WifiState {
    std::string sn;
    WifiStateInfo taskInfo;
};
NS_DECLARE_JSON(WifiState);

} // namespace ns
