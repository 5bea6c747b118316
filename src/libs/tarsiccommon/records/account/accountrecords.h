#pragma once

// Small requests and replies of the terminal-connection side: reading or deleting an item kept
// for one terminal, the per-terminal results of a batch operation, and account and company
// shapes that hosts use.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// Which terminal, and which stored item to read ("getSystemInfo").
struct GetValueWithSN {
    std::string sn;
    std::string type;
};
NS_DECLARE_JSON(GetValueWithSN);

// Which terminal, and what to delete ("clearPassWord", "deleteTerminal").
struct DelValueWithSN {
    std::string sn;
    std::string type;
};
NS_DECLARE_JSON(DelValueWithSN);

// One terminal's result in a batch reply: 0, or the error code of its part of the batch.
struct BatchLoginResponse {
    std::string sn;
    std::int32_t errorCode = 0;
};
NS_DECLARE_JSON(BatchLoginResponse);

// The reply of a batch operation, one element per terminal in the order they answered.
struct BatchLoginResponseInfo {
    std::vector<BatchLoginResponse> data;
};
NS_DECLARE_JSON(BatchLoginResponseInfo);

// A device's index and type number.
struct DeviceInfo {
    std::int32_t deviceIndex = 0;
    std::int32_t deviceType = 0;
};
NS_DECLARE_JSON(DeviceInfo);

// A company's contact data.
struct CompanyInfo {
    std::string company;
    std::string phone;
    std::string email;
};
NS_DECLARE_JSON(CompanyInfo);

// The account data of an account reply.
struct GetUserInfoData {
    std::string username;
    std::string node;
    std::string token;
    std::string email;
    std::string phone;
};
NS_DECLARE_JSON(GetUserInfoData);

// An account reply: a result code and the account's data.
struct GetUserInfo {
    std::int32_t code = 0;
    GetUserInfoData data;
};
NS_DECLARE_JSON(GetUserInfo);

} // namespace ns
