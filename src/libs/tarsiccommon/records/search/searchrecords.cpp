/*
 * Lists the JSON keys of the search records and how each is read. A missing needed key fails with
 * an error that names it, while a missing optional key leaves the field as it was.
 */
#include "records/search/searchrecords.h"

#include "records/engine/recordengine.h"

// Every key but "hasPassWord" is optional, so a partial answer updates just the fields it carries.
NS_RECORD(SearchResponseData, absentFails, NS_FIELD(sn, optional), NS_FIELD(productName, optional),
    NS_FIELD(width, optional), NS_FIELD(height, optional), NS_FIELD(aliasName, optional),
    NS_FIELD(logined, optional), NS_FIELD(username, optional), NS_FIELD(tcpPort, optional),
    NS_FIELD(ftpPort, optional), NS_FIELD(syssetTcpPort, optional),
    NS_FIELD(syssetFtpPort, optional), NS_FIELD(key, optional), NS_FIELD(platform, optional),
    NS_FIELD(privacy, optional), NS_FIELD(ip, optional), NS_FIELD(hasPassWord, none),
    NS_FIELD(password, optional), NS_FIELD(ignoreTime, optional),
    NS_FIELD(loginedUsernames, optional), NS_FIELD(terminalState, optional),
    NS_FIELD(firmwareInfo, optional), NS_FIELD(installedPackageVersions, optional),
    NS_FIELD(productInfo, optional), NS_FIELD(configInfo, optional),
    NS_FIELD(screenMosaicInfo, optional), NS_FIELD(screenLogUrl, optional),
    NS_FIELD(screenLogFileName, optional), NS_FIELD(screenLogFileSize, optional),
    NS_FIELD(screenLogTime, optional));

NS_RECORD(SerchAppointIpRequest, absentFails, NS_FIELD(ip, optional));

// The first address is read before the last, so a request without "ipEnd" fails with ipStart
// already changed.
NS_RECORD(SerchRangeIpRequest, absentFails, NS_FIELD(ipStart, required), NS_FIELD(ipEnd, required));

NS_RECORD(Sn, absentFails, NS_FIELD(sn, required));
