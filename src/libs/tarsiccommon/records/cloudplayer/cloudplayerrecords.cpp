/*
 * Binds the cloud player structs to their JSON keys. The player list coming back has optional keys
 * only, while the name, number and node-server records fail on a missing key.
 */
#include "records/cloudplayer/cloudplayerrecords.h"

#include "records/engine/recordengine.h"

// The absentFails choice does not bite here, as it concerns required keys and this record has
// none.
NS_RECORD(PlayerListReturnPlayerList, absentFails, NS_FIELD(name, optional),
    NS_FIELD(identifier, optional), NS_FIELD(isUsed, optional),
    NS_FIELD(playerIdentifier, optional), NS_FIELD(litePlayerRegister, optional));

NS_RECORD(PlayerListReturnData, absentFails, NS_FIELD(token, optional),
    NS_FIELD(playerListReturnPlayerList, optional));

NS_RECORD(PlayerNameData, absentFails, NS_FIELD(data, required), NS_FIELD(baseUrl, required));

NS_RECORD(PlayerNumberData, absentFails, NS_FIELD(data, required), NS_FIELD(baseUrl, required));

NS_RECORD(Name, absentFails, NS_FIELD(playerName, required));

NS_RECORD(Number, absentFails, NS_FIELD(number, required));

NS_RECORD(NodeServerListData, absentFails, NS_FIELD(sn, required),
    NS_FIELD(nodeServerName, required), NS_FIELD(nodeServerAddress, required),
    NS_FIELD(nodeServerId, required));

// A single entry that lacks one of its four required keys fails the read of the whole list.
NS_RECORD(NodeServerList, absentFails, NS_FIELD(nodeServerListData, required));
