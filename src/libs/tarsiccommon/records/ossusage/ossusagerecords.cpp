/*
 * Binds the token reply, the upload authorisation, the link request and the usage record to JSON.
 * A required key that is absent is read as if it held null, so the failure is a type error naming
 * the expected type and not the key. The replies get a reader only; the link request and the usage
 * record also get a writer.
 */
#include "records/ossusage/ossusagerecords.h"

#include "records/engine/recordengine.h"

NS_RECORD_READER(
    GetTokenResponseInfo, absentAsNull, NS_FIELD(token, required), NS_FIELD(expire, required));

NS_RECORD_READER(GetTokenResponse, absentAsNull, NS_FIELD(logid, required),
    NS_FIELD(status, required), NS_FIELD(errmsg, optional), NS_FIELD(data, required));

NS_RECORD(
    GetOssLinkInfoData, absentAsNull, NS_FIELD(ossKey, required), NS_FIELD(expireTime, required));

NS_RECORD_READER(BurtPointossAuthorizationData, absentAsNull, NS_FIELD(accessId, optional),
    NS_FIELD(signature, required), NS_FIELD(expire, required), NS_FIELD(host, required),
    NS_FIELD(dir, required), NS_FIELD(policy, required));

// Both keys may be absent, but a data object that is present must still hold its five required
// keys.
NS_RECORD_READER(
    BurtPointossAuthorization, absentAsNull, NS_FIELD(status, optional), NS_FIELD(data, optional));

// Read in this order; every member comes back from the key it is written under.
NS_RECORD(APIContent, absentAsNull, NS_FIELD(devLang, required), NS_FIELD(sdkVersion, required),
    NS_FIELD(sn, required), NS_FIELD(terminalInfo, required), NS_FIELD(productType, required),
    NS_FIELD(productVersion, required), NS_FIELD(credentials, required),
    NS_FIELD(APIName, required), NS_FIELD(callTime, required), NS_FIELD(responseTime, required),
    NS_FIELD(data, required), NS_FIELD(result, required), NS_FIELD(code, required));
