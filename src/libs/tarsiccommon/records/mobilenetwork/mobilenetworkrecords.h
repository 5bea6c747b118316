#pragma once

// A terminal's mobile (cellular) network: the mobile-data switches, the operator name, the APN
// entries, the flight mode, the mobile module's identity, and, as parts of the combined device
// information, the presence of a mobile module and the state of the LoRa radio module.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The three switches of the mobile-data settings.
struct BasicConfigs {
    bool mobileData = false;
    bool dataRoaming = false;
    bool enable4G = false;
};
NS_DECLARE_JSON(BasicConfigs);

// The operator name of the advanced mobile-data settings.
struct APN {
    std::string providerName;
};
NS_DECLARE_JSON(APN);

// One APN entry of a terminal's mobile module. Every value but the two flags is a text, the
// numeric-looking ones (mcc, mnc, ports, authtype) too.
struct APNInfoData {
    std::string carrier;
    std::string mcc;
    std::string mnc;
    std::string Apn;
    std::string user;
    std::string password;
    std::string server;
    std::string proxy;
    std::string port;
    std::string mmsc;
    std::string mmsproxy;
    std::string mmsport;
    std::string type;
    std::string protocol;
    std::string authtype;
    std::string roamingProtocol;
    bool isUserDefined = false;
    bool isUsed = false;
};
NS_DECLARE_JSON(APNInfoData);

// The host's new APN list for one terminal. "APNs" is read from entry objects or from the JSON
// texts of them and appended to; it is always written as objects.
struct APNInfo {
    std::string sn;
    std::vector<APNInfoData> APNs;
};
NS_DECLARE_JSON(APNInfo);

// The APN list as the terminal receives it (same "APNs" rule as APNInfo).
struct APNSDatas {
    std::vector<APNInfoData> APNs;
};
NS_DECLARE_JSON(APNSDatas);

// The host's flight-mode request.
struct FlightModeInfo {
    std::string sn;
    bool enable = false;
};
NS_DECLARE_JSON(FlightModeInfo);

// The mobile module's identity.
struct GetModuleInfoResponseData {
    std::string Imei;
    std::string model;
    std::string version;
};
NS_DECLARE_JSON(GetModuleInfoResponseData);

// One result element of the module-information reply.
struct GetModuleInfoResponseTaskArray {
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t orderId = 0;
    std::int32_t status = 0;
    std::string type;
    GetModuleInfoResponseData data;
};
NS_DECLARE_JSON(GetModuleInfoResponseTaskArray);

// The terminal's reply to the module-information read.
struct GetModuleInfoResponse {
    std::string currentTime;
    std::vector<GetModuleInfoResponseTaskArray> taskArray;
};
NS_DECLARE_JSON(GetModuleInfoResponse);

// Whether a module exists.
struct Existed {
    bool existed = false;
};
NS_DECLARE_JSON(Existed);

// The mobile-module part of the combined device information: the result code of the presence
// query and, on success, its reply.
struct GetMobileInfo {
    std::int32_t status = 0;
    Existed data;
};
NS_DECLARE_JSON(GetMobileInfo);

// The LoRa radio module's state.
struct GetLoraInfos {
    bool exist = false;
    float frequency = 0.0f;
    float power = 0.0f;
    std::int32_t version = 0;
    float channel = 0.0f;
    std::int32_t baudRate = 0;
    float transSpeed = 0.0f;
    std::int32_t workState = 0;
    std::int32_t modelNum = 0;
};
NS_DECLARE_JSON(GetLoraInfos);

// The LoRa part of the combined device information.
struct GetLoraInfo {
    std::int32_t status = 0;
    GetLoraInfos data;
};
NS_DECLARE_JSON(GetLoraInfo);

} // namespace ns
