#pragma once

// Requests and replies of building programs on the PC: creating a program, adding pages and
// widgets, reading and deleting them, ending a program transfer, deleting play lists, taking
// stored programs and templates into the local database, and the advanced mobile-data
// settings.

#include "records/appupdate/appupdaterecords.h"
#include "records/engine/recorddecl.h"
#include "records/mobilenetwork/mobilenetworkrecords.h"
#include "records/programedit/programeditrecords.h"
#include "records/scene/scenerecords.h"
#include "records/template/templaterecords.h"
#include "records/widget/widgetrecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ns {

// The host's request for a new program. Every key must be present (strict look-up).
struct CreateProgram {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t tplID = 0;
    WinInfo winInfo;
};
NS_DECLARE_JSON(CreateProgram);

// The number given to a new program (64-bit, unlike the request records' numbers).
struct CreateProgramOnSuccessData {
    std::int64_t programID = 0;
};
NS_DECLARE_JSON(CreateProgramOnSuccessData);

// The reply to a new program.
struct CreateProgramOnSuccess {
    CreateProgramOnSuccessData onSuccess;
};
NS_DECLARE_JSON(CreateProgramOnSuccess);

// The host's request for a new page of a program, from a template.
struct AddPage {
    std::int32_t programID = 0;
    std::int32_t tplID = 0;
};
NS_DECLARE_JSON(AddPage);

// The new page's number and the widget containers it was given.
struct AddPageBackInfo {
    std::int32_t pageID = 0;
    std::vector<WidgetContainers> widgetContainers;
};
NS_DECLARE_JSON(AddPageBackInfo);

// One page of one program (read page first).
struct GetPageParam {
    std::int32_t programID = 0;
    std::int32_t pageID = 0;
};
NS_DECLARE_JSON(GetPageParam);

// One widget to add, with its media kind.
struct AddWidgetList {
    std::string widgetMediaType;
    Widget widget;
};
NS_DECLARE_JSON(AddWidgetList);

// The host's request to add widgets to one widget container.
struct AddWidget {
    std::int32_t programID = 0;
    std::int32_t pageID = 0;
    std::int32_t widgetContainerID = 0;
    std::vector<AddWidgetList> taskInfo;
};
NS_DECLARE_JSON(AddWidget);

// The numbers given to the added widgets, in request order.
struct AddWidgetBackInfo {
    std::vector<std::int32_t> widgetID;
};
NS_DECLARE_JSON(AddWidgetBackInfo);

// One widget by program, page, container and widget number.
struct GetWidgetParamInfo {
    std::int32_t programID = 0;
    std::int32_t pageID = 0;
    std::int32_t widgetContainerID = 0;
    std::int32_t widgetID = 0;
};
NS_DECLARE_JSON(GetWidgetParamInfo);

// The widgets to delete from one widget container.
struct DeleteWidgetParamInfo {
    std::int32_t programID = 0;
    std::int32_t pageID = 0;
    std::int32_t widgetContainerID = 0;
    std::vector<std::int32_t> widgetID;
};
NS_DECLARE_JSON(DeleteWidgetParamInfo);

// What the terminal does with a transferred program.
struct EndTransferProgramInfo {
    bool playImmediately = false;
    ConfirmedInfos confirmedInfos;
};
NS_DECLARE_JSON(EndTransferProgramInfo);

// The request that ends a program transfer.
struct EndTransferProgram {
    std::string sn;
    EndTransferProgramInfo endTransferProgramInfo;
};
NS_DECLARE_JSON(EndTransferProgram);

// One play list, by identifier and name.
struct DeleteProgramListDatas {
    std::string identifier;
    std::string name;
};
NS_DECLARE_JSON(DeleteProgramListDatas);

// The play lists to delete.
struct DeleteProgramListData {
    std::vector<DeleteProgramListDatas> solutions;
};
NS_DECLARE_JSON(DeleteProgramListData);

// The host's request to delete play lists of a terminal.
struct DeleteProgramList {
    std::string sn;
    DeleteProgramListData taskInfo;
};
NS_DECLARE_JSON(DeleteProgramList);

// Stored programs (flat objects of texts; "ID" holds the program number) and templates to take
// into the local database.
struct DBData {
    std::vector<std::map<std::string, std::string>> program;
    std::vector<TemplateInfo> templates;
};
NS_DECLARE_JSON(DBData);

// A list of program descriptions, for hosts.
struct GetProgramInfos {
    std::vector<ProgramInfos> programInfos;
};
NS_DECLARE_JSON(GetProgramInfos);

// The advanced mobile-data settings: network type and operator.
struct Advanced {
    std::string networkType;
    ns::APN APN;
};
NS_DECLARE_JSON(Advanced);

} // namespace ns
