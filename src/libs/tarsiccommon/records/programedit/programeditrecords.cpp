/*
 * Ties the program-editing records to their JSON keys with the same macro as the program-building
 * ones, but under absentFails instead of absentAsNull.
 */
#include "records/programedit/programeditrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(Layouts, absentFails, NS_FIELD(x, optional), NS_FIELD(y, optional),
    NS_FIELD(width, optional), NS_FIELD(height, optional));

NS_RECORD(MediasPath, absentFails, NS_FIELD(oldPath, optional), NS_FIELD(newPath, optional));

NS_RECORD(MakeProgram, absentFails, NS_FIELD(mediasPath, optional), NS_FIELD(programID, optional),
    NS_FIELD(outPutPath, optional));

// The container is listed before the widget, the reverse of GetWidgetParamInfo, so if both are bad
// the container is reported.
NS_RECORD(MoveWidgetParamInfo, absentFails, NS_FIELD(programID, required),
    NS_FIELD(pageID, required), NS_FIELD(widgetContainerID, required),
    NS_FIELD(widgetID, required));

NS_RECORD(ResponseTemplateId, absentFails, NS_FIELD(tplID, optional));

NS_RECORD(ProgramID, absentFails, NS_FIELD(programID, optional));

NS_RECORD(ProgramInfoData, absentFails, NS_FIELD(identifier, required), NS_FIELD(name, required),
    NS_FIELD(thumbnailUrl, required), NS_FIELD(statusCode, required), NS_FIELD(source, required));

// Has the keys of ProgramInfoData plus isSupportMd5Checkout, in another order: with identifier and
// statusCode both bad, this record reports statusCode, ProgramInfoData identifier.
NS_RECORD(ProgramInfos, absentFails, NS_FIELD(statusCode, required),
    NS_FIELD(isSupportMd5Checkout, required), NS_FIELD(thumbnailUrl, required),
    NS_FIELD(identifier, required), NS_FIELD(name, required), NS_FIELD(source, required));

NS_RECORD(RelationMedialist, absentFails, NS_FIELD(pageId, optional),
    NS_FIELD(widgetContainerId, optional), NS_FIELD(source, optional));
