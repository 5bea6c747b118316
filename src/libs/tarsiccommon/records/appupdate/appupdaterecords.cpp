/*
 * Binds the font, app, update-package and schedule records to their JSON keys. An absent required
 * key is read as null and so fails the conversion, while an absent optional key leaves the member
 * as it was.
 */
#include "records/appupdate/appupdaterecords.h"

#include "records/engine/recordengine.h"

// Defines the read direction only, so this record has no JSON writer.
NS_RECORD_READER(FontPath, absentAsNull, NS_FIELD(fontPath, required));

NS_RECORD(ForceStopAppRequestInfo, absentAsNull, NS_FIELD(packageName, required));

// When "requestInfo" is absent, the failure arises inside the nested record's own reader, which
// tries to index a null.
NS_RECORD(ForceStopAppInfo, absentAsNull, NS_FIELD(sn, required), NS_FIELD(requestInfo, required));

NS_RECORD(GetOnlineUpdatePackage, absentAsNull, NS_FIELD(productName, optional));

NS_RECORD(DownloadOnlineFileData, absentAsNull, NS_FIELD(url, optional),
    NS_FIELD(address, optional), NS_FIELD(md5, optional));

NS_RECORD(AnnexesDescription, absentAsNull, NS_FIELD(commonSupportedProducts, optional),
    NS_FIELD(description, optional), NS_FIELD(totalSize, optional),
    NS_FIELD(executionType, optional), NS_FIELD(version, optional), NS_FIELD(createdDate, optional),
    NS_FIELD(packetType, optional), NS_FIELD(packages, optional));

NS_RECORD(ConfirmedInfos, absentAsNull, NS_FIELD(identifier, optional), NS_FIELD(name, optional),
    NS_FIELD(planListUrl, optional), NS_FIELD(thumbnailUrl, optional),
    NS_FIELD(isSupportMd5Checkout, optional), NS_FIELD(source, optional));

NS_RECORD(ConstraintFileInfo, absentAsNull, NS_FIELD(constraints, optional));
