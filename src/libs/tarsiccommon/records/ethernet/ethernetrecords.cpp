/*
 * Binds the wired-interface, hotspot and network-check structs to JSON keys spelled like their
 * members, and marks each key required or optional. The records nest: EthernetInfo reads taskInfo
 * through EthernetDetail, which reads each list element through Ethernets.
 */
#include "records/ethernet/ethernetrecords.h"

#include "records/engine/recordengine.h"

// An interface on DHCP can be sent with just scopeId, name and dhcp; the address keys may be left
// out.
NS_RECORD(Ethernets, absentAsNull, NS_FIELD(scopeId, required), NS_FIELD(name, required),
    NS_FIELD(dhcp, required), NS_FIELD(ip, optional), NS_FIELD(mask, optional),
    NS_FIELD(gateWay, optional), NS_FIELD(dns, optional));

NS_RECORD(EthernetDetail, absentAsNull, NS_FIELD(ethernets, required));

NS_RECORD(EthernetInfo, absentAsNull, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// Keys match by exact spelling, so "channelId" does not count as channelID and the read fails.
NS_RECORD(APNetworkInfo, absentAsNull, NS_FIELD(aliasName, required), NS_FIELD(suffix, required),
    NS_FIELD(password, required), NS_FIELD(channelID, required));

NS_RECORD(APNetwork, absentAsNull, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(GetNetworkCheckTaskArrayData, absentAsNull, NS_FIELD(networkConfigs, required),
    NS_FIELD(enable, required), NS_FIELD(orderId, required));

// Read in key order, so the first missing key reported is the first of this list.
NS_RECORD(GetNetworkCheckTaskArray, absentAsNull, NS_FIELD(action, required),
    NS_FIELD(data, required), NS_FIELD(errorCode, required), NS_FIELD(orderId, required),
    NS_FIELD(status, required), NS_FIELD(type, required));

NS_RECORD(GetNetworkCheckInfo, absentAsNull, NS_FIELD(currentTime, required),
    NS_FIELD(taskArray, required));
