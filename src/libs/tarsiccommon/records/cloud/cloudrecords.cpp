/*
 * Generates one-way JSON code for the cloud exchanges: writers for what is sent, readers for what
 * is received.
 */
#include "records/cloud/cloudrecords.h"

#include "records/engine/recordengine.h"
#include "records/keys/recordkeys.h"

NS_RECORD_WRITER(GetTokenHeader, NS_FIELD(appid, none), NS_FIELD(sn, none));

NS_RECORD_READER(GetOssUploadAuthInfoResponseData, absentAsNull, NS_FIELD(accessid, optional),
    NS_FIELD(host, optional), NS_FIELD(policy, optional), NS_FIELD(signature, optional),
    NS_FIELD(expire, optional), NS_FIELD(callback, optional), NS_FIELD(dir, optional));

// A missing key is handled as null; status is a required number and refuses null, so its absence
// is a type_error.
NS_RECORD_READER(GetOssUploadAuthInfoResponse, absentAsNull, NS_FIELD(logid, optional),
    NS_FIELD(status, required), NS_FIELD(errmsg, optional), NS_FIELD(data, optional));

NS_RECORD_WRITER(UploadInfoOSS, NS_FIELD(OSSAccessKeyId, none), NS_FIELD(policy, none),
    NS_FIELD(signature, none), NS_FIELD(callback, none), NS_FIELD(key, none), NS_FIELD(file, none));
