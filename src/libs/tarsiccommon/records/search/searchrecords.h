#pragma once

// Terminal search: a terminal as a search reports it, the host's search requests by address or
// address range, and the bare serial-number record.

#include "records/engine/recorddecl.h"
#include "records/login/loginrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One terminal as a search reports it. Every key is read only when present; "hasPassWord" is
// written but never read, so it keeps what the SDK set.
struct SearchResponseData {
    std::string sn;
    std::string productName;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::string aliasName;
    bool logined = false;
    std::vector<std::string> username;
    std::int16_t tcpPort = 0;
    std::int16_t ftpPort = 0;
    std::int16_t syssetTcpPort = 0;
    std::int16_t syssetFtpPort = 0;
    std::string key;
    std::string platform;
    bool privacy = false;
    std::string ip;
    bool hasPassWord = false;
    std::string password;
    std::int64_t ignoreTime = 0;
    std::vector<std::string> loginedUsernames;
    std::int16_t terminalState = 0;
    Version4CS firmwareInfo;
    InstalledPackageVersions installedPackageVersions;
    ConfigInfo productInfo;
    PlayerFunctions configInfo;
    ScreenMosaicInfo screenMosaicInfo;
    std::string screenLogUrl;
    std::string screenLogFileName;
    std::int64_t screenLogFileSize = 0;
    std::int64_t screenLogTime = 0;
};
NS_DECLARE_JSON(SearchResponseData);

// The host's request to search one address.
struct SerchAppointIpRequest {
    std::string ip;
};
NS_DECLARE_JSON(SerchAppointIpRequest);

// The host's request to search a range of addresses, first and last.
struct SerchRangeIpRequest {
    std::string ipStart;
    std::string ipEnd;
};
NS_DECLARE_JSON(SerchRangeIpRequest);

// A terminal's serial number alone.
struct Sn {
    std::string sn;
};
NS_DECLARE_JSON(Sn);

} // namespace ns
