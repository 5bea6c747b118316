#pragma once

// VPN: the settings sent to a terminal, the terminal's report of its VPN, the host's VPN
// requests and their keyed-command forms.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// A VPN's settings as they are sent to a terminal.
struct VpnInfo {
    std::string name;
    std::string address;
    std::int32_t protocolType = 0;
    std::string username;
    std::string password;
    std::string sharedSecretKey;
    std::int32_t redialNumber = 0;
    std::int32_t redialInterval = 0;
    std::int32_t sessionTimeout = 0;
    bool isReconnect = false;
};
NS_DECLARE_JSON(VpnInfo);

// A terminal's report of its VPN: every value a text but "playerType".
struct VpnInfoResponse {
    std::string guid;
    std::string platform;
    std::string taskAction;
    std::string softwareVersion;
    std::int32_t playerType = 0;
    std::string time;
    std::string vpnName;
    std::string vpnAddress;
    std::string vpnType;
    std::string username;
    std::string password;
    std::string sharedSecretKey;
    std::string redialNumber;
    std::string redialInterval;
    std::string sessionTime;
    std::string isBolTredial;
};
NS_DECLARE_JSON(VpnInfoResponse);

// The state of a terminal's VPN connection; the failure reason code is a text.
struct ConnectInfo {
    std::string connectStatus;
    std::string failReasonCode;
};
NS_DECLARE_JSON(ConnectInfo);

// A VPN task: its identifier, action, the caller's source and the settings.
struct VPNInfoDetail {
    std::string guid;
    std::string taskAction;
    Source source;
    VpnInfo vpnInfo;
};
NS_DECLARE_JSON(VPNInfoDetail);

// The host's VPN request.
struct VPN {
    std::string sn;
    VPNInfoDetail taskInfo;
};
NS_DECLARE_JSON(VPN);

// A terminal's VPN report.
struct VPNInfoDetailResponse {
    std::string guid;
    std::string taskAction;
    Source source;
    std::string timeStamp;
    VpnInfoResponse vpnInfo;
    ConnectInfo connectInfo;
    NetWorkInfo netWorkInfo;
};
NS_DECLARE_JSON(VPNInfoDetailResponse);

// The data of a keyed-command VPN task.
struct VPNTaskArrayDataFor0x99 {
    std::string guid;
    std::string taskAction;
    Source source;
    VpnInfo vpnInfo;
};
NS_DECLARE_JSON(VPNTaskArrayDataFor0x99);

// One task of the VPN keyed-command body; its "taskArray" holds one object, not a list.
struct VPNTaskArrayFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    VPNTaskArrayDataFor0x99 taskArray;
};
NS_DECLARE_JSON(VPNTaskArrayFor0x99);

struct VPNRequestDataFor0x99 {
    Source source;
    std::vector<VPNTaskArrayFor0x99> taskArray;
};
NS_DECLARE_JSON(VPNRequestDataFor0x99);

// The host's keyed-command VPN request.
struct VPNRequestFor0x99 {
    std::string sn;
    std::int32_t action = 0;
    VPNTaskArrayDataFor0x99 data;
};
NS_DECLARE_JSON(VPNRequestFor0x99);

} // namespace ns
