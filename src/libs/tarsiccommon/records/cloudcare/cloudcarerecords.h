#pragma once

// A cloud account's user information and a terminal's remote-care configuration: the request
// for that configuration, its shape, and the cloud's user-information reply with roles and
// work groups.

#include "records/engine/recorddecl.h"
#include "records/server/serverrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The payload sent to the terminal: a language tag such as "en".
struct GetTendraRequestInfo {
    std::string language;
};
NS_DECLARE_JSON(GetTendraRequestInfo);

// The host's request for a terminal's remote-care configuration.
struct GetTendraConfigInfo {
    std::string sn;
    GetTendraRequestInfo requestInfo;
};
NS_DECLARE_JSON(GetTendraConfigInfo);

// A terminal's remote-care configuration. Every key is read only when present.
struct GetTendraConfigReturnInfo {
    bool state = false;
    std::vector<ServerNodes> serverNodes;
    std::string url;
    std::string username;
    bool isOnline = false;
};
NS_DECLARE_JSON(GetTendraConfigReturnInfo);

// One member of a work group.
struct GetCumoraUserInfoUser {
    std::string uid;
};
NS_DECLARE_JSON(GetCumoraUserInfoUser);

// One work group of a user entry; is_system is a text, checked a flag.
struct GetCumoraUserInfoWorkGroup {
    std::string wid;
    std::string oid;
    std::string is_system;
    std::string parentID;
    std::string workGroupName;
    std::string remark;
    std::vector<GetCumoraUserInfoUser> user;
    bool checked = false;
};
NS_DECLARE_JSON(GetCumoraUserInfoWorkGroup);

// One role of a user entry.
struct GetCumoraUserInfoRole {
    std::string rid;
    std::string name;
    std::string uid;
};
NS_DECLARE_JSON(GetCumoraUserInfoRole);

// One user entry; default_approve and isAdmin are texts, not flags.
struct GetCumoraUserInfoData {
    std::string uid;
    std::string default_approve;
    std::string isAdmin;
    std::string firstName;
    std::string familyName;
    std::string mail;
    std::string phoneCountryCode;
    std::string phoneNumber;
    std::string userLang;
    std::vector<GetCumoraUserInfoRole> role;
    std::string uName;
    std::vector<GetCumoraUserInfoWorkGroup> workgroup;
};
NS_DECLARE_JSON(GetCumoraUserInfoData);

// The cloud's user-information reply: result code, status codes and user entries.
struct GetCumoraUserInfo {
    std::int32_t http_code = 0;
    std::vector<std::int32_t> status;
    std::vector<GetCumoraUserInfoData> data;
};
NS_DECLARE_JSON(GetCumoraUserInfo);

} // namespace ns
