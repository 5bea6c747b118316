#pragma once

// Small requests and replies of single terminal settings: play-list control, the infrared
// detector, named values, app installation, daylight time, log-out, installed package
// versions, and the address and network values of a terminal's user and VPN information.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The play list that a play-control request names.
struct Identifier {
    std::string identifier;
};
NS_DECLARE_JSON(Identifier);

// The host's play-control request: the terminal and the play list to start, stop, pause or
// resume.
struct PlayIdentifier {
    std::string sn;
    std::string identifier;
};
NS_DECLARE_JSON(PlayIdentifier);

// One behaviour of the infrared detector.
struct InfraredBehavior {
    std::string type;
    std::int32_t action = 0;
};
NS_DECLARE_JSON(InfraredBehavior);

struct InfraredData {
    bool enable = false;
    std::int32_t trigger = 0;
    std::int32_t condition = 0;
    std::vector<InfraredBehavior> behaviors;
};
NS_DECLARE_JSON(InfraredData);

// The infrared-detector settings of one terminal.
struct InfraredInfo {
    std::string sn;
    InfraredData data;
};
NS_DECLARE_JSON(InfraredInfo);

// One named value for one terminal. Every key is optional on reading.
struct InsertValueWithSN {
    std::string sn;
    std::string type;
    std::string value;
};
NS_DECLARE_JSON(InsertValueWithSN);

// Installs an app package from the PC on a terminal.
struct InstalllAppInfo {
    std::string sn;
    std::string packageName;
    std::string apkFile;
    bool startAfterInstall = false;
};
NS_DECLARE_JSON(InstalllAppInfo);

// A time zone name and its offset text.
struct IsUseDayLightTimeData {
    std::string timeZone;
    std::string gmt;
};
NS_DECLARE_JSON(IsUseDayLightTimeData);

struct IsUseDayLightTimeInfo {
    std::string sn;
    IsUseDayLightTimeData isUseDayLightTimeData;
};
NS_DECLARE_JSON(IsUseDayLightTimeInfo);

// Whether a zone uses daylight time, and its offset.
struct IsUseDayLightTimeResponse {
    bool isUseDayLightTime = false;
    std::int32_t timeOffsetValue = 0;
};
NS_DECLARE_JSON(IsUseDayLightTimeResponse);

// The answer to a log-out: a code and its text.
struct LogOutRespond {
    std::int32_t code = 0;
    std::string data;
};
NS_DECLARE_JSON(LogOutRespond);

// A task of a keyed-command reply that carries no data.
struct ResponseTaskArrayFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t status = 0;
};
NS_DECLARE_JSON(ResponseTaskArrayFor0x99);

// The names of the packages whose installed versions are asked for.
struct PackageInfo {
    std::vector<std::string> packageName;
};
NS_DECLARE_JSON(PackageInfo);

struct PackageInfoWithSN {
    std::string sn;
    PackageInfo packageInfo;
};
NS_DECLARE_JSON(PackageInfoWithSN);

// The address registered in a terminal's user information, from the country down to the
// street address.
struct RegisterAddress {
    std::string country;
    std::string province;
    std::string city;
    std::string county;
    std::string address;
};
NS_DECLARE_JSON(RegisterAddress);

// The address member of a VPN detail reply.
struct NetWorkInfo {
    std::string ipAddress;
};
NS_DECLARE_JSON(NetWorkInfo);

// A terminal's mobile-network state.
struct NetworkStatus4G {
    std::int32_t mobileNetState = 0;
    std::int32_t netType = 0;
};
NS_DECLARE_JSON(NetworkStatus4G);

// The OTG value of a terminal's USB port.
struct OTGUSBInfo {
    double value = 0;
};
NS_DECLARE_JSON(OTGUSBInfo);

} // namespace ns
