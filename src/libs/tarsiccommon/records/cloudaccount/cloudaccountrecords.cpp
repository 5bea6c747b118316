/*
 * Generates the JSON conversion of the cloud account, token and player binding records, both for
 * what a host passes in and for the bodies and replies of the cloud. Fields are optional and keep
 * their current value when the key is absent, except in TokenHeader, which demands both of its
 * keys. Two records depart from a plain copy: PlayerBoundingInfo reads and writes its windows
 * under different keys, and ServerType reads numbers but writes a boolean.
 */
#include "records/cloudaccount/cloudaccountrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(LoginCumora, absentFails, NS_FIELD(type, optional), NS_FIELD(username, optional),
    NS_FIELD(password, optional), NS_FIELD(node, optional), NS_FIELD(verifyCode, optional),
    NS_FIELD(countryCode, optional));

NS_RECORD(LoginCumoraForPassword, absentFails, NS_FIELD(type, optional),
    NS_FIELD(username, optional), NS_FIELD(password, optional));

NS_RECORD(LoginCumoraForCode, absentFails, NS_FIELD(type, optional), NS_FIELD(username, optional),
    NS_FIELD(code, optional));

NS_RECORD(LoginCumoraResponseData, absentFails, NS_FIELD(token, optional),
    NS_FIELD(isAdministrator, optional));

// status must be a JSON array even for a single code; a bare number is a type error.
NS_RECORD(LoginCumoraResponse, absentFails, NS_FIELD(http_code, optional),
    NS_FIELD(status, optional), NS_FIELD(data, optional));

NS_RECORD(GetVerifyCode, absentFails, NS_FIELD(type, optional), NS_FIELD(lang, optional),
    NS_FIELD(username, optional), NS_FIELD(node, optional));

NS_RECORD(GetVerifyCodeRequestData, absentFails, NS_FIELD(sendType, optional),
    NS_FIELD(sendTarget, optional), NS_FIELD(language, optional), NS_FIELD(sendTempType, optional));

NS_RECORD(RegisterCumora, absentFails, NS_FIELD(type, optional), NS_FIELD(username, optional),
    NS_FIELD(countryCode, optional), NS_FIELD(verifyCode, optional), NS_FIELD(password, optional),
    NS_FIELD(node, optional), NS_FIELD(name, optional), NS_FIELD(lang, optional));

NS_RECORD(RegisterCumoraRequestData, absentFails, NS_FIELD(registerType, optional),
    NS_FIELD(username, optional), NS_FIELD(email, optional), NS_FIELD(emailCode, optional),
    NS_FIELD(countryCode, optional), NS_FIELD(phone, optional), NS_FIELD(phoneCode, optional),
    NS_FIELD(password, optional), NS_FIELD(language, optional));

// A data object that is sent replaces the member as a whole: a phone kept from an earlier read is
// emptied when the new data has only an email.
NS_RECORD(RegisterCumoraResponse, absentFails, NS_FIELD(http_code, optional),
    NS_FIELD(status, optional), NS_FIELD(data, optional));

NS_RECORD(TokenBody, absentFails, NS_FIELD(username, optional), NS_FIELD(password, optional));

// A missing key fails with an out_of_range error that names it. An empty data object is enough,
// since both keys of TokenBody are optional.
NS_RECORD(TokenHeader, absentFails, NS_FIELD(baseUrl, required), NS_FIELD(data, required));

NS_RECORD(BaseUrl, absentFails, NS_FIELD(baseUrl, optional));

// The windows are read from "window", element by element from objects or JSON texts, and
// written as "windows".
NS_RECORD(PlayerBoundingInfo, absentFails, NS_FIELD(productName, optional),
    NS_FIELD(platform, optional), NS_FIELD(platformSystem, optional), NS_FIELD(hostName, optional),
    NS_FIELD(hostIp, optional), NS_FIELD(softwareName, optional),
    NS_FIELD(softwareVersion, optional), NS_FIELD(playerType, optional),
    NS_FIELD(playerIdentifier, optional), NS_FIELD(identifier, optional),
    NS_FIELD_KEY(windows, window, optional).appendTexts().writeAs(ns::keys::windows));

NS_RECORD(PlayerName, absentFails, NS_FIELD(playerName, optional), NS_FIELD(token, optional));

NS_RECORD(PlayerNumber, absentFails, NS_FIELD(number, optional), NS_FIELD(token, optional));

NS_RECORD(ValidPlayerName, absentFails, NS_FIELD(value, optional));

// A plain bool field would refuse a number. Here 2 and -1 give true, while 0.5 gives false because
// the fraction is dropped before the test against 0.
NS_RECORD(ServerType, absentFails, NS_FIELD(value, optional).numberAsBool());

NS_RECORD(UserInfo, absentFails, NS_FIELD(username, optional), NS_FIELD(password, optional));
