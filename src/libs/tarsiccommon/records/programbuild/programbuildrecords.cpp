/*
 * Ties each program-building record to its JSON keys through one field list per record. Fields are
 * read in the order listed, and the first bad key throws, leaving the later fields as they were. A
 * required key that is absent is read as null, so the error speaks of a type and not of a missing
 * key.
 */
#include "records/programbuild/programbuildrecords.h"

#include "records/engine/recordengine.h"

// Strict look-up uses at(): a missing key throws out_of_range 403 with the key's name, and a body
// that is no object throws type_error 304.
NS_RECORD(CreateProgram, absentAsNull, NS_FIELD(name, strict), NS_FIELD(width, strict),
    NS_FIELD(height, strict), NS_FIELD(tplID, strict), NS_FIELD(winInfo, strict));

NS_RECORD(CreateProgramOnSuccessData, absentAsNull, NS_FIELD(programID, optional));

NS_RECORD(CreateProgramOnSuccess, absentAsNull, NS_FIELD(onSuccess, optional));

NS_RECORD(AddPage, absentAsNull, NS_FIELD(programID, required), NS_FIELD(tplID, required));

NS_RECORD(AddPageBackInfo, absentAsNull, NS_FIELD(pageID, required),
    NS_FIELD(widgetContainers, required));

// The page is read before the program.
NS_RECORD(GetPageParam, absentAsNull, NS_FIELD(pageID, required), NS_FIELD(programID, required));

NS_RECORD(
    AddWidgetList, absentAsNull, NS_FIELD(widgetMediaType, required), NS_FIELD(widget, required));

NS_RECORD(AddWidget, absentAsNull, NS_FIELD(programID, required), NS_FIELD(pageID, required),
    NS_FIELD(widgetContainerID, required), NS_FIELD(taskInfo, required));

NS_RECORD(AddWidgetBackInfo, absentAsNull, NS_FIELD(widgetID, required));

// The widget is read before its container.
NS_RECORD(GetWidgetParamInfo, absentAsNull, NS_FIELD(programID, required),
    NS_FIELD(pageID, required), NS_FIELD(widgetID, required),
    NS_FIELD(widgetContainerID, required));

// widgetID is an array here but a single number in GetWidgetParamInfo, so the two requests can't
// share a body.
NS_RECORD(DeleteWidgetParamInfo, absentAsNull, NS_FIELD(programID, required),
    NS_FIELD(pageID, required), NS_FIELD(widgetID, required),
    NS_FIELD(widgetContainerID, required));

NS_RECORD(EndTransferProgramInfo, absentAsNull, NS_FIELD(playImmediately, optional),
    NS_FIELD(confirmedInfos, optional));

NS_RECORD(EndTransferProgram, absentAsNull, NS_FIELD(sn, optional),
    NS_FIELD(endTransferProgramInfo, optional));

NS_RECORD(
    DeleteProgramListDatas, absentAsNull, NS_FIELD(identifier, required), NS_FIELD(name, required));

NS_RECORD(DeleteProgramListData, absentAsNull, NS_FIELD(solutions, required));

NS_RECORD(DeleteProgramList, absentAsNull, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(DBData, absentAsNull, NS_FIELD(program, required), NS_FIELD(templates, required));

NS_RECORD(GetProgramInfos, absentAsNull, NS_FIELD(programInfos, required));

// Without an APN key, the APN reader is handed null and throws.
NS_RECORD(Advanced, absentAsNull, NS_FIELD(networkType, required), NS_FIELD(APN, required));
