#pragma once

#include "records/engine/recorddecl.h"

#include "records/placement/placementrecords.h"

#include <cstdint>
#include <string>
#include <vector>

// The SDK's calls to the cloud service: account log-in by password or verification code,
// verification codes, registration, tokens, the common-cloud test and player binding.

namespace ns {

// A host's request to log in to a cloud account; "type" "userName" selects the password.
struct LoginCumora {
    std::string type;
    std::string username;
    std::string password;
    std::string node;
    std::string verifyCode;
    std::string countryCode;
};
NS_DECLARE_JSON(LoginCumora);

// The body of a password log-in ("type" "1").
struct LoginCumoraForPassword {
    std::string type;
    std::string username;
    std::string password;
};
NS_DECLARE_JSON(LoginCumoraForPassword);

// The body of a log-in with a verification code ("type" "2").
struct LoginCumoraForCode {
    std::string type;
    std::string username;
    std::string code;
};
NS_DECLARE_JSON(LoginCumoraForCode);

struct LoginCumoraResponseData {
    std::string token;
    std::string isAdministrator;
};
NS_DECLARE_JSON(LoginCumoraResponseData);

// The cloud's reply to a log-in or a verification-code request; the first status decides.
struct LoginCumoraResponse {
    std::int32_t http_code = 0;
    std::vector<std::int32_t> status;
    LoginCumoraResponseData data;
};
NS_DECLARE_JSON(LoginCumoraResponse);

// A host's request for a verification code ("type" "email" or "phone").
struct GetVerifyCode {
    std::string type;
    std::string lang;
    std::string username;
    std::string node;
};
NS_DECLARE_JSON(GetVerifyCode);

// The body of the verification-code request.
struct GetVerifyCodeRequestData {
    std::int32_t sendType = 0;
    std::string sendTarget;
    std::int32_t language = 0;
    std::int32_t sendTempType = 0;
};
NS_DECLARE_JSON(GetVerifyCodeRequestData);

// A host's request to register a cloud account ("type" "phone" or an e-mail registration).
struct RegisterCumora {
    std::string type;
    std::string username;
    std::string countryCode;
    std::string verifyCode;
    std::string password;
    std::string node;
    std::string name;
    std::string lang;
};
NS_DECLARE_JSON(RegisterCumora);

// The body of the registration request, and the "data" of the cloud's reply.
struct RegisterCumoraRequestData {
    std::string registerType;
    std::string username;
    std::string email;
    std::string emailCode;
    std::string countryCode;
    std::string phone;
    std::string phoneCode;
    std::string password;
    std::string language;
};
NS_DECLARE_JSON(RegisterCumoraRequestData);

struct RegisterCumoraResponse {
    std::int32_t http_code = 0;
    std::vector<std::int32_t> status;
    RegisterCumoraRequestData data;
};
NS_DECLARE_JSON(RegisterCumoraResponse);

// The account whose token is asked for; alone, the body of the token request.
struct TokenBody {
    std::string username;
    std::string password;
};
NS_DECLARE_JSON(TokenBody);

// A host's request for a cloud token; both keys are required.
struct TokenHeader {
    std::string baseUrl;
    TokenBody data;
};
NS_DECLARE_JSON(TokenHeader);

struct BaseUrl {
    std::string baseUrl;
};
NS_DECLARE_JSON(BaseUrl);

// A player to bind to a cloud account. The windows are read from "window" (appended) and
// written under "windows".
struct PlayerBoundingInfo {
    std::string productName;
    std::string platform;
    std::string platformSystem;
    std::string hostName;
    std::string hostIp;
    std::string softwareName;
    std::string softwareVersion;
    std::int32_t playerType = 0;
    std::string playerIdentifier;
    std::string identifier;
    std::vector<Window> windows;
};
NS_DECLARE_JSON(PlayerBoundingInfo);

struct PlayerName {
    std::string playerName;
    std::string token;
};
NS_DECLARE_JSON(PlayerName);

struct PlayerNumber {
    std::int32_t number = 0;
    std::string token;
};
NS_DECLARE_JSON(PlayerNumber);

struct ValidPlayerName {
    std::int32_t value = 0;
};
NS_DECLARE_JSON(ValidPlayerName);

// A server kind flag, read from a number (not 0 is true) and written as a JSON boolean.
struct ServerType {
    bool value = false;
};
NS_DECLARE_JSON(ServerType);

struct UserInfo {
    std::string username;
    std::string password;
};
NS_DECLARE_JSON(UserInfo);

} // namespace ns
