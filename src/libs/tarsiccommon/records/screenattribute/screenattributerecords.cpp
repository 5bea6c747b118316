/*
 * Binds the screen-layout structs to JSON by listing the members to read and write and whether
 * each key must be present. The records nest: a ScreenAttributeInfo is read through its
 * ScreenAttribute and the screens in it down to their scan areas, so a key missing at the bottom
 * fails the whole request.
 */
#include "records/screenattribute/screenattributerecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ScanInfos, absentFails, NS_FIELD(width, required), NS_FIELD(height, required),
    NS_FIELD(x, required), NS_FIELD(y, required), NS_FIELD(xInPort, required),
    NS_FIELD(yInPort, required), NS_FIELD(portIndex, required), NS_FIELD(connectIndex, required));

NS_RECORD(ScreenAttributeData, absentFails, NS_FIELD(id, required),
    NS_FIELD(screenSource, required), NS_FIELD(xCount, required), NS_FIELD(yCount, required),
    NS_FIELD(xOffset, required), NS_FIELD(yOffset, required), NS_FIELD(portNumber, required),
    NS_FIELD(orders, required), NS_FIELD(scanInfos, required));

NS_RECORD(ScreenAttribute, absentFails, NS_FIELD(screenAttributes, required));

NS_RECORD(
    ScreenAttributeInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(screenAttribute, required));

NS_RECORD(ScreenAttributeInfos, absentFails, NS_FIELD(sn, required), NS_FIELD(width, required),
    NS_FIELD(height, required), NS_FIELD(xCount, required), NS_FIELD(yCount, required),
    NS_FIELD(orders, required), NS_FIELD(portNumber, required));

NS_RECORD(SpliceInfo, absentFails, NS_FIELD(order, required), NS_FIELD(width, required),
    NS_FIELD(height, required), NS_FIELD(offsetX, required), NS_FIELD(offsetY, required),
    NS_FIELD(videoSource, required), NS_FIELD(isScale, required), NS_FIELD(orderNum, required));

// The member is spliceInfo but the JSON key is SpliceInfo, so the key is given separately; input
// that spells it like the member fails as a missing key.
NS_RECORD(SpliceData, absentFails, NS_FIELD(sn, required),
    NS_FIELD_KEY(spliceInfo, SpliceInfo, required));

// Reading {"lang":"en"} changes lang alone, and a fresh record keeps its 256 by 256 size.
NS_RECORD(mosaicInfo, absentFails, NS_FIELD(mosaicWidth, optional),
    NS_FIELD(mosaicHeight, optional), NS_FIELD(mosaicNum, optional), NS_FIELD(lang, optional),
    NS_FIELD(userType, optional), NS_FIELD(demo, optional));
