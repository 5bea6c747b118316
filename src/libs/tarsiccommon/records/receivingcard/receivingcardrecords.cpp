/*
 * Ties the receiving-card structs to their JSON keys. Position and monitoring records tolerate
 * missing keys, while the two file records fail without theirs.
 */
#include "records/receivingcard/receivingcardrecords.h"

#include "records/engine/recordengine.h"

// The field names are also the key texts, capitals included, so renaming a member changes the JSON
// that is read and written.
NS_RECORD(ReceiveCardRegionInfoData, absentFails, NS_FIELD(senderIndex, optional),
    NS_FIELD(portIndex, optional), NS_FIELD(connectIndex, optional), NS_FIELD(X, optional),
    NS_FIELD(Y, optional), NS_FIELD(XInPort, optional), NS_FIELD(YInPort, optional),
    NS_FIELD(width, optional), NS_FIELD(height, optional), NS_FIELD(rowIndexInScreen, optional),
    NS_FIELD(colIndexInScreen, optional));

NS_RECORD(ReceiveCardRegionInfo, absentFails, NS_FIELD(receiveCardRegionInfo, optional));

NS_RECORD(ReceiveCardInfo, absentFails, NS_FIELD(status, optional), NS_FIELD(data, optional));

NS_RECORD(
    ReceiveCardMonitorInfos, absentFails, NS_FIELD(status, optional), NS_FIELD(data, optional));

NS_RECORD(RecvCardFileData, absentFails, NS_FIELD(sn, required), NS_FIELD(filePath, required),
    NS_FIELD(fileName, required));

NS_RECORD(RecvCardFileInfo, absentFails, NS_FIELD(uri, required));
