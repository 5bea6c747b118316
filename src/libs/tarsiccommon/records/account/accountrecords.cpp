/*
 * Ties members of the account structs to JSON keys of the same name through the record macros.
 * Under absentAsNull a missing required key is read as null, which a string or number member
 * refuses with a type error, while a missing optional key leaves its member untouched.
 */
#include "records/account/accountrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(GetValueWithSN, absentAsNull, NS_FIELD(sn, optional), NS_FIELD(type, optional));

NS_RECORD(DelValueWithSN, absentAsNull, NS_FIELD(sn, optional), NS_FIELD(type, optional));

NS_RECORD(BatchLoginResponse, absentAsNull, NS_FIELD(sn, required), NS_FIELD(errorCode, required));

NS_RECORD(BatchLoginResponseInfo, absentAsNull, NS_FIELD(data, required));

NS_RECORD(
    DeviceInfo, absentAsNull, NS_FIELD(deviceIndex, optional), NS_FIELD(deviceType, optional));

NS_RECORD(CompanyInfo, absentAsNull, NS_FIELD(company, required), NS_FIELD(phone, required),
    NS_FIELD(email, required));

NS_RECORD(GetUserInfoData, absentAsNull, NS_FIELD(username, optional), NS_FIELD(node, optional),
    NS_FIELD(token, optional), NS_FIELD(email, optional), NS_FIELD(phone, optional));

NS_RECORD(GetUserInfo, absentAsNull, NS_FIELD(code, optional), NS_FIELD(data, optional));
