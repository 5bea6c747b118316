#pragma once

#include "records/engine/recorddecl.h"

#include "records/capability/capabilityrecords.h"
#include "records/common/commonrecords.h"

#include <cstdint>
#include <string>
#include <vector>

// A terminal connection and the terminal information the SDK keeps: the log-in request and
// reply, password change, disconnect, renaming, firmware identity, installed packages, product
// and port configuration, screen mosaic position and player capabilities.

namespace ns {

// The log-in request of a host and, written, the data of the log-in command. "loginType" is
// the terminal channel (0 or 1). "rememberPwd" stays on the PC: the writer leaves it out.
struct LoginData {
    std::string ip;
    std::string sn;
    std::string username;
    std::string password;
    std::int32_t loginType = 0;
    std::int32_t rememberPwd = 0;
    Source source;
};
NS_DECLARE_JSON(LoginData);

// The terminal's answer to the log-in command. "validition" says whether the password was
// accepted and "logined" whether this client holds the login; "validation" decides nothing.
// A read appends to "loginedUsernames".
struct LoginReplyData {
    std::string sn;
    std::string username;
    std::string password;
    bool validation = false;
    bool validition = false;
    bool logined = false;
    std::vector<std::string> loginedUsernames;
    std::string encrypt;
};
NS_DECLARE_JSON(LoginReplyData);

// What a log-in reply means for the channel. The numbers are those of the channel's login
// state: logged in 3, logged in by another client 2, wrong password 4.
enum class LoginOutcome : std::int32_t {
    LoggedInElsewhere = 2,
    LoggedIn = 3,
    WrongPassword = 4,
};

// The outcome a log-in reply stands for.
TARSICCOMMON_EXPORT LoginOutcome loginOutcome(const LoginReplyData& reply);

struct LoginReplySuccessData {
    std::string sn;
    std::string username;
    std::string password;
    bool validation = false;
    bool validition = false;
    bool logined = false;
};
NS_DECLARE_JSON(LoginReplySuccessData);

struct LoginErrorData {
    std::string errorDiscription;
};
NS_DECLARE_JSON(LoginErrorData);

struct ContinuousLoginErrorData {
    std::string errorDiscription;
    std::int32_t mRemainTime = 0;
};
NS_DECLARE_JSON(ContinuousLoginErrorData);

// The disconnect request: which terminal and which channel to close.
struct DissConnectData {
    std::string sn;
    std::int32_t loginType = 0;
};
NS_DECLARE_JSON(DissConnectData);

// The account, its current password and the new one; alone, the password-change command data.
struct ChangePassword {
    std::string username;
    std::string password;
    std::string newPassword;
};
NS_DECLARE_JSON(ChangePassword);

struct ChangePasswordWithSN {
    std::string sn;
    ChangePassword reSetInfo;
};
NS_DECLARE_JSON(ChangePasswordWithSN);

// A postal address. The reader takes all five texts, the writer only "address".
struct RegisterAddressData {
    std::string country;
    std::string province;
    std::string city;
    std::string county;
    std::string address;
};
NS_DECLARE_JSON(RegisterAddressData);

struct ChangeKaplorName {
    std::string aliasName;
    RegisterAddressData registerAddress;
};
NS_DECLARE_JSON(ChangeKaplorName);

// The terminal's firmware and product identity; "mainVersion" is what version checks compare.
struct Version4CS {
    std::string fpga;
    std::string model;
    std::string mainVersion;
    std::string productName;
    std::string aliasName;
    std::string mac;
    std::string registerAddress;
};
NS_DECLARE_JSON(Version4CS);

// One installed package.
struct Version4CSResult {
    std::string packageName;
    std::string versionName;
    std::int32_t versionCode = 0;
};
NS_DECLARE_JSON(Version4CSResult);

struct InstalledPackageVersions {
    std::vector<Version4CSResult> result;
};
NS_DECLARE_JSON(InstalledPackageVersions);

struct ConfigInfo_productInfo {
    std::string productName;
    std::int32_t modelId = 0;
};
NS_DECLARE_JSON(ConfigInfo_productInfo);

// One output port.
struct ConfigInfo_portConfig {
    bool isMainPort = false;
    std::int32_t portNO = 0;
    std::int32_t belongMainPort = 0;
};
NS_DECLARE_JSON(ConfigInfo_portConfig);

struct ConfigInfo_configInfo {
    bool videoSwitch = false;
    std::string displayDevice;
    std::vector<ConfigInfo_portConfig> portConfig;
};
NS_DECLARE_JSON(ConfigInfo_configInfo);

// The terminal's product identity and its display and port configuration.
struct ConfigInfo {
    ConfigInfo_productInfo productInfo;
    ConfigInfo_configInfo configInfo;
};
NS_DECLARE_JSON(ConfigInfo);

// The screen's place in a mosaic of spliced screens.
struct ScreenMosaicInfo {
    std::int32_t order = 0;
    std::int32_t videoSource = 0;
};
NS_DECLARE_JSON(ScreenMosaicInfo);

// The player's version and capability flags. A reply without "config_info" leaves every flag
// false; one with "config_info" takes the flags it lacks from the default document.
struct PlayerFunctions {
    std::string version;
    ns::config_info config_info;
};
NS_DECLARE_JSON(PlayerFunctions);

} // namespace ns
