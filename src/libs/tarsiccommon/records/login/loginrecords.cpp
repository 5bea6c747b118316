/*
 * Lists, record by record, the fields that the record engine handles for login, password,
 * registration, version and player configuration data, and turns a login reply into a single
 * outcome. Each NS_RECORD line names a type, the absentFails policy and its fields, each of them
 * marked optional. A few fields carry an extra modifier, noWrite or appendTexts, which sets them
 * apart from their neighbours. loginOutcome works on an already filled LoginReplyData and touches
 * no other state.
 */
#include "records/login/loginrecords.h"

#include "records/engine/recordengine.h"

ns::LoginOutcome ns::loginOutcome(const LoginReplyData& reply)
{
    // Tested first, so a reply with validition false and logined true still gives WrongPassword;
    // logined only counts once validition holds.
    if (!reply.validition)
        return LoginOutcome::WrongPassword;
    // With validition true, a false logined means LoggedInElsewhere, not a bad password.
    return reply.logined ? LoginOutcome::LoggedIn : LoginOutcome::LoggedInElsewhere;
}

NS_RECORD(LoginData, absentFails, NS_FIELD(ip, optional), NS_FIELD(sn, optional),
    NS_FIELD(username, optional), NS_FIELD(password, optional), NS_FIELD(loginType, optional),
    NS_FIELD(rememberPwd, optional).noWrite(), NS_FIELD(source, optional));

// validation and validition are two separate fields, and loginOutcome reads only validition, so
// merging or swapping them would change the outcome.
NS_RECORD(LoginReplyData, absentFails, NS_FIELD(sn, optional), NS_FIELD(username, optional),
    NS_FIELD(password, optional), NS_FIELD(validation, optional), NS_FIELD(validition, optional),
    NS_FIELD(logined, optional), NS_FIELD(loginedUsernames, optional).appendTexts(),
    NS_FIELD(encrypt, optional));

// Repeats the first six fields of LoginReplyData, without loginedUsernames and encrypt; keep the
// shared ones in step.
NS_RECORD(LoginReplySuccessData, absentFails, NS_FIELD(sn, optional), NS_FIELD(username, optional),
    NS_FIELD(password, optional), NS_FIELD(validation, optional), NS_FIELD(validition, optional),
    NS_FIELD(logined, optional));

NS_RECORD(LoginErrorData, absentFails, NS_FIELD(errorDiscription, optional));

// Shares errorDiscription with LoginErrorData and adds mRemainTime.
NS_RECORD(ContinuousLoginErrorData, absentFails, NS_FIELD(errorDiscription, optional),
    NS_FIELD(mRemainTime, optional));

NS_RECORD(DissConnectData, absentFails, NS_FIELD(sn, optional), NS_FIELD(loginType, optional));

NS_RECORD(ChangePassword, absentFails, NS_FIELD(username, optional), NS_FIELD(password, optional),
    NS_FIELD(newPassword, optional));

NS_RECORD(ChangePasswordWithSN, absentFails, NS_FIELD(sn, optional), NS_FIELD(reSetInfo, optional));

// The four region parts are noWrite, while address is not.
NS_RECORD(RegisterAddressData, absentFails, NS_FIELD(country, optional).noWrite(),
    NS_FIELD(province, optional).noWrite(), NS_FIELD(city, optional).noWrite(),
    NS_FIELD(county, optional).noWrite(), NS_FIELD(address, optional));

NS_RECORD(ChangeKaplorName, absentFails, NS_FIELD(aliasName, optional),
    NS_FIELD(registerAddress, optional));

NS_RECORD(Version4CS, absentFails, NS_FIELD(fpga, optional), NS_FIELD(model, optional),
    NS_FIELD(mainVersion, optional), NS_FIELD(productName, optional), NS_FIELD(aliasName, optional),
    NS_FIELD(mac, optional), NS_FIELD(registerAddress, optional));

NS_RECORD(Version4CSResult, absentFails, NS_FIELD(packageName, optional),
    NS_FIELD(versionName, optional), NS_FIELD(versionCode, optional));

NS_RECORD(InstalledPackageVersions, absentFails, NS_FIELD(result, optional));

NS_RECORD(ConfigInfo_productInfo, absentFails, NS_FIELD(productName, optional),
    NS_FIELD(modelId, optional));

NS_RECORD(ConfigInfo_portConfig, absentFails, NS_FIELD(isMainPort, optional),
    NS_FIELD(portNO, optional), NS_FIELD(belongMainPort, optional));

NS_RECORD(ConfigInfo_configInfo, absentFails, NS_FIELD(videoSwitch, optional),
    NS_FIELD(displayDevice, optional), NS_FIELD(portConfig, optional));

NS_RECORD(ConfigInfo, absentFails, NS_FIELD(productInfo, optional), NS_FIELD(configInfo, optional));

NS_RECORD(
    ScreenMosaicInfo, absentFails, NS_FIELD(order, optional), NS_FIELD(videoSource, optional));

// "config_info" is read into a record with every flag false, which takes the flags the reply
// leaves out from the default document; without the key every flag stays as it was.
NS_RECORD(
    PlayerFunctions, absentFails, NS_FIELD(version, optional), NS_FIELD(config_info, optional));
