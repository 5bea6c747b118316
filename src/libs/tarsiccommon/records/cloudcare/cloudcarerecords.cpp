/*
 * Binds the remote-care and cloud-account structs to their JSON keys. The two request records
 * require their keys and read an absent one as null, while the configuration and user-information
 * records have optional keys only, so a partial reply leaves the remaining members at their start
 * values.
 */
#include "records/cloudcare/cloudcarerecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(GetTendraRequestInfo, absentAsNull, NS_FIELD(language, required));

// A missing requestInfo is handed on as null, and the nested record then fails when it looks up
// language in it. The error is therefore about indexing null, not about a wrong value type.
NS_RECORD(
    GetTendraConfigInfo, absentAsNull, NS_FIELD(sn, required), NS_FIELD(requestInfo, required));

NS_RECORD(GetTendraConfigReturnInfo, absentAsNull, NS_FIELD(state, optional),
    NS_FIELD(serverNodes, optional), NS_FIELD(url, optional), NS_FIELD(username, optional),
    NS_FIELD(isOnline, optional));

NS_RECORD(GetCumoraUserInfoUser, absentAsNull, NS_FIELD(uid, optional));

NS_RECORD(GetCumoraUserInfoWorkGroup, absentAsNull, NS_FIELD(wid, optional),
    NS_FIELD(oid, optional), NS_FIELD(is_system, optional), NS_FIELD(parentID, optional),
    NS_FIELD(workGroupName, optional), NS_FIELD(remark, optional), NS_FIELD(user, optional),
    NS_FIELD(checked, optional));

NS_RECORD(GetCumoraUserInfoRole, absentAsNull, NS_FIELD(rid, optional), NS_FIELD(name, optional),
    NS_FIELD(uid, optional));

NS_RECORD(GetCumoraUserInfoData, absentAsNull, NS_FIELD(uid, optional),
    NS_FIELD(default_approve, optional), NS_FIELD(isAdmin, optional), NS_FIELD(firstName, optional),
    NS_FIELD(familyName, optional), NS_FIELD(mail, optional), NS_FIELD(phoneCountryCode, optional),
    NS_FIELD(phoneNumber, optional), NS_FIELD(userLang, optional), NS_FIELD(role, optional),
    NS_FIELD(uName, optional), NS_FIELD(workgroup, optional));

NS_RECORD(GetCumoraUserInfo, absentAsNull, NS_FIELD(http_code, optional),
    NS_FIELD(status, optional), NS_FIELD(data, optional));
