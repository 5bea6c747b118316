#pragma once

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>

// The records of the cloud's token and object-storage exchanges: the header values of a token
// request, the authorisation of an object-storage form upload and the form itself.

namespace ns {

// Header values of the feedback service's token request ("sn:", "appid:"). Written only.
struct GetTokenHeader {
    std::string appid;
    std::string sn;
};

// Header values of the upload-authorisation and feedback requests ("sn:", "appid:",
// "token:"). No JSON form.
struct GetOssUploadAuthInfo {
    std::string appid;
    std::string token;
    std::string sn;
};

// The values of one object-storage upload form. Read only.
struct GetOssUploadAuthInfoResponseData {
    std::string accessid;
    std::string host;
    std::string policy;
    std::string signature;
    std::int64_t expire = 0;
    std::string callback;
    std::string dir;
};

// The cloud's upload authorisation. Read only.
struct GetOssUploadAuthInfoResponse {
    std::string logid;
    std::int32_t status = 0;
    std::string errmsg;
    GetOssUploadAuthInfoResponseData data;
};

// The six texts of one object-storage form upload, sent as form fields in this order; file is
// the local path whose content is sent. Written only.
struct UploadInfoOSS {
    std::string OSSAccessKeyId;
    std::string policy;
    std::string signature;
    std::string callback;
    std::string key;
    std::string file;
};

NS_DECLARE_WRITER(GetTokenHeader);
NS_DECLARE_READER(GetOssUploadAuthInfoResponseData);
// status is required; logid, errmsg and data may be absent.
NS_DECLARE_READER(GetOssUploadAuthInfoResponse);
NS_DECLARE_WRITER(UploadInfoOSS);

} // namespace ns
