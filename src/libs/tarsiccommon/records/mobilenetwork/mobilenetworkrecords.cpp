/*
 * Defines the JSON forms of the mobile network records, all in the absentAsNull family: a missing
 * required key is read as null, so the failure is a type error that gives the expected type and
 * not the key. A missing optional key leaves its member as it was.
 */
#include "records/mobilenetwork/mobilenetworkrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(BasicConfigs, absentAsNull, NS_FIELD(mobileData, required),
    NS_FIELD(dataRoaming, required), NS_FIELD(enable4G, required));

NS_RECORD(APN, absentAsNull, NS_FIELD(providerName, required));

// Key names are matched with their case: "Apn" fills the member, while "apn" or "APN" is ignored.
NS_RECORD(APNInfoData, absentAsNull, NS_FIELD(carrier, optional), NS_FIELD(mcc, optional),
    NS_FIELD(mnc, optional), NS_FIELD(Apn, optional), NS_FIELD(user, optional),
    NS_FIELD(password, optional), NS_FIELD(server, optional), NS_FIELD(proxy, optional),
    NS_FIELD(port, optional), NS_FIELD(mmsc, optional), NS_FIELD(mmsproxy, optional),
    NS_FIELD(mmsport, optional), NS_FIELD(type, optional), NS_FIELD(protocol, optional),
    NS_FIELD(authtype, optional), NS_FIELD(roamingProtocol, optional),
    NS_FIELD(isUserDefined, optional), NS_FIELD(isUsed, optional));

// With appendTexts an element may be an entry object or its JSON text, and a read adds to the list
// without clearing it first.
NS_RECORD(APNInfo, absentAsNull, NS_FIELD(sn, optional), NS_FIELD(APNs, optional).appendTexts());

NS_RECORD(APNSDatas, absentAsNull, NS_FIELD(APNs, optional).appendTexts());

NS_RECORD(FlightModeInfo, absentAsNull, NS_FIELD(sn, optional), NS_FIELD(enable, optional));

NS_RECORD(GetModuleInfoResponseData, absentAsNull, NS_FIELD(Imei, required),
    NS_FIELD(model, required), NS_FIELD(version, required));

// Read in this order, so the first missing key reported is the first of this list.
NS_RECORD(GetModuleInfoResponseTaskArray, absentAsNull, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(status, required),
    NS_FIELD(errorCode, required), NS_FIELD(data, required));

NS_RECORD(GetModuleInfoResponse, absentAsNull, NS_FIELD(currentTime, required),
    NS_FIELD(taskArray, required));

NS_RECORD(Existed, absentAsNull, NS_FIELD(existed, optional));

// A present "data" replaces the whole nested record, so keys missing inside it go back to their
// start values.
NS_RECORD(GetMobileInfo, absentAsNull, NS_FIELD(status, optional), NS_FIELD(data, optional));

NS_RECORD(GetLoraInfos, absentAsNull, NS_FIELD(exist, optional), NS_FIELD(frequency, optional),
    NS_FIELD(power, optional), NS_FIELD(version, optional), NS_FIELD(channel, optional),
    NS_FIELD(baudRate, optional), NS_FIELD(transSpeed, optional), NS_FIELD(workState, optional),
    NS_FIELD(modelNum, optional));

NS_RECORD(GetLoraInfo, absentAsNull, NS_FIELD(status, optional), NS_FIELD(data, optional));
