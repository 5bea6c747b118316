/*
 * Ties the VPN structs to their JSON form, with member names serving as the keys. Every field is
 * required; the records differ in what a missing key means, which is an error for absentFails and
 * a null for absentAsNull. Settings and report have separate lists because their key names and
 * value kinds differ.
 */
#include "records/vpn/vpnrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(VpnInfo, absentFails, NS_FIELD(name, required), NS_FIELD(address, required),
    NS_FIELD(protocolType, required), NS_FIELD(username, required), NS_FIELD(password, required),
    NS_FIELD(sharedSecretKey, required), NS_FIELD(redialNumber, required),
    NS_FIELD(redialInterval, required), NS_FIELD(sessionTimeout, required),
    NS_FIELD(isReconnect, required));

NS_RECORD(VpnInfoResponse, absentFails, NS_FIELD(guid, required), NS_FIELD(platform, required),
    NS_FIELD(taskAction, required), NS_FIELD(softwareVersion, required),
    NS_FIELD(playerType, required), NS_FIELD(time, required), NS_FIELD(vpnName, required),
    NS_FIELD(vpnAddress, required), NS_FIELD(vpnType, required), NS_FIELD(username, required),
    NS_FIELD(password, required), NS_FIELD(sharedSecretKey, required),
    NS_FIELD(redialNumber, required), NS_FIELD(redialInterval, required),
    NS_FIELD(sessionTime, required), NS_FIELD(isBolTredial, required));

// The null reading covers only the two keys inside this record. VPNInfoDetailResponse still fails
// when its whole "connectInfo" is missing.
NS_RECORD(ConnectInfo, absentAsNull, NS_FIELD(connectStatus, required),
    NS_FIELD(failReasonCode, required));

NS_RECORD(VPNInfoDetail, absentFails, NS_FIELD(guid, required), NS_FIELD(taskAction, required),
    NS_FIELD(source, required), NS_FIELD(vpnInfo, required));

NS_RECORD(VPN, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(VPNInfoDetailResponse, absentFails, NS_FIELD(guid, required),
    NS_FIELD(taskAction, required), NS_FIELD(source, required), NS_FIELD(timeStamp, required),
    NS_FIELD(vpnInfo, required), NS_FIELD(connectInfo, required), NS_FIELD(netWorkInfo, required));

// Lists the same four keys as VPNInfoDetail, so a change to the shared task format has to be made
// in both.
NS_RECORD(VPNTaskArrayDataFor0x99, absentFails, NS_FIELD(guid, required),
    NS_FIELD(taskAction, required), NS_FIELD(source, required), NS_FIELD(vpnInfo, required));

// "taskArray" is read as one object here, but as a list in VPNRequestDataFor0x99 below.
NS_RECORD(VPNTaskArrayFor0x99, absentFails, NS_FIELD(type, required), NS_FIELD(orderId, required),
    NS_FIELD(action, required), NS_FIELD(taskArray, required));

NS_RECORD(
    VPNRequestDataFor0x99, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(VPNRequestFor0x99, absentFails, NS_FIELD(sn, required), NS_FIELD(action, required),
    NS_FIELD(data, required));
