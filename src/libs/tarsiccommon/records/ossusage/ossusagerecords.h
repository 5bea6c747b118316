#pragma once

// The cloud's token reply, the link request for an uploaded log file, the usage-record upload
// authorisation, and the usage record of one exported call (one written record per line of the
// usage-record files).

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The token and its lifetime. Read only.
struct GetTokenResponseInfo {
    std::string token;
    std::int32_t expire = 0;
};
NS_DECLARE_READER(GetTokenResponseInfo);

// The cloud's token reply. Read only; errmsg may be absent.
struct GetTokenResponse {
    std::string logid;
    std::int32_t status = 0;
    std::string errmsg;
    GetTokenResponseInfo data;
};
NS_DECLARE_READER(GetTokenResponse);

// The body of the link request for an uploaded log file (expireTime in seconds).
struct GetOssLinkInfoData {
    std::string ossKey;
    std::int32_t expireTime = 0;
};
NS_DECLARE_JSON(GetOssLinkInfoData);

// The usage-record upload form values; expire is a text here. Read only.
struct BurtPointossAuthorizationData {
    std::string accessId;
    std::string signature;
    std::string expire;
    std::string host;
    std::string dir;
    std::string policy;
};
NS_DECLARE_READER(BurtPointossAuthorizationData);

// The usage-record upload authorisation. Read only.
struct BurtPointossAuthorization {
    std::vector<std::int32_t> status;
    BurtPointossAuthorizationData data;
};
NS_DECLARE_READER(BurtPointossAuthorization);

// The usage record of one exported call. Times are milliseconds since the epoch; code is the
// call's result code.
struct APIContent {
    std::string devLang;
    std::string sdkVersion;
    std::string sn;
    std::string terminalInfo;
    std::string productType;
    std::string productVersion;
    std::string credentials;
    std::string APIName;
    std::string data;
    std::string result;
    std::int64_t callTime = 0;
    std::int64_t responseTime = 0;
    std::uint16_t code = 0;
};
NS_DECLARE_JSON(APIContent);

} // namespace ns
