/*
 * Gives the binding and player-list records their JSON readers and writers, one field table per
 * type. Fields are read in the order listed, so moving one changes which error a bad input reports
 * and which members are already filled when it throws. A missing required key is read as null and
 * fails as a type error.
 */
#include "records/playerbinding/playerbindingrecords.h"

#include "records/engine/recordengine.h"

// Read order differs from member order: serverPlayerName comes before the account.
NS_RECORD(BindPlayerInfo, absentAsNull, NS_FIELD(isBind, required),
    NS_FIELD(errorDescription, required), NS_FIELD(baseUrl, required),
    NS_FIELD(serverPlayerName, required), NS_FIELD(password, required),
    NS_FIELD(username, required), NS_FIELD(status, required), NS_FIELD(data, required));

NS_RECORD(GetBindPlayer, absentAsNull, NS_FIELD(sn, required), NS_FIELD(playerInfo, required));

NS_RECORD(GetBindPlayerSn, absentAsNull, NS_FIELD(sn, required));

NS_RECORD(CloudPlayerListPlayerInfoData, absentAsNull, NS_FIELD(username, required),
    NS_FIELD(password, required), NS_FIELD(playerType, required));

NS_RECORD(
    CloudPlayerListPlayerInfo, absentAsNull, NS_FIELD(host, required), NS_FIELD(data, required));

NS_RECORD(CloudPlayerList, absentAsNull, NS_FIELD(sn, required), NS_FIELD(playerInfo, required));

NS_RECORD(GetCloudPlayerListData, absentAsNull, NS_FIELD(url, required),
    NS_FIELD(username, required), NS_FIELD(password, required), NS_FIELD(playerType, required));

// Both keys are optional: an absent one leaves its member as it was.
NS_RECORD(GetCloudPlayerListReturnData, absentAsNull, NS_FIELD(status, optional),
    NS_FIELD(playerListReturnData, optional));

NS_RECORD(
    GetIdentifierResponceData, absentAsNull, NS_FIELD(data, optional), NS_FIELD(status, optional));
