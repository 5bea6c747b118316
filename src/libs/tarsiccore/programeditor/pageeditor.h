#pragma once

#include "programeditor/operationreply.h"
#include "programeditor/programstore.h"
#include "programeditor/templatestore.h"
#include "programeditor/widgetinfo.h"
#include "tarsiccore_global.h"

#include <functional>
#include <string>
#include <vector>

// The page and widget operations on a stored program's play list: each reads the play list,
// changes it in memory and stores it whole in one change of the store
// (ProgramStore::editPlayList), so that no other change of it, in this program or another, is
// undone; a program deleted meanwhile is not brought back (answered as missing). The program's page
// is the page of the first scene item, addressed by its "id"; a container is the first of that page
// with the requested "id". A request or stored text that is not JSON throws the JSON library's
// exception; a layout text that is no number throws "invalid stod argument". Nothing is stored
// then.
class TARSIC_EXPORT PageEditor {
public:
    explicit PageEditor(ProgramStore& programs);

    OperationReply addPage(const std::string& json);
    OperationReply deletePage(const std::string& json);
    OperationReply getPageParam(const std::string& json);
    OperationReply setPageParam(const std::string& json);
    OperationReply setPageParams(const std::string& json);
    OperationReply addWidget(const std::string& json);
    OperationReply getWidgetParam(const std::string& json);
    OperationReply setWidgetParam(const std::string& json);
    OperationReply deleteWidget(const std::string& json);
    OperationReply moveMedia(const std::string& json);

    // Container k (from 1) for window k: the layout from left, top, width and height as percent
    // texts (with two decimals, or whole percents), zOrder the window's zindex.
    static std::vector<ns::WidgetContainers> containersOf(
        const std::vector<ns::TemplateData>& windows, bool wholePercents);
    // Puts the last widget with ID moved where the last widget with ID target stood, after
    // removing every widget with ID moved; false (list unchanged) when either is missing.
    static bool moveWidget(
        std::vector<ns::Widget>& widgets, std::int32_t target, std::int32_t moved);

private:
    using PageVisit = std::function<void(ns::ScenePage&)>;
    using WidgetVisit = std::function<void(std::vector<ns::Widget>&)>;
    // Finds the program's page (or container) and lets visit change it in place; false when the
    // play list, the page or the container is missing. The caller stores the play list.
    static bool visitPage(
        ns::Playlist& playlist, const ns::WidgetInfo& info, const PageVisit& visit);
    static bool visitWidgets(
        ns::Playlist& playlist, const ns::WidgetInfo& info, const WidgetVisit& visit);
    // Runs one edit of the program's play list: the edit sets the answer and answers false to
    // store nothing. The answer it set (missing unless it set one), or ERR_INSERT_DATA_FAIL when
    // the store did not take the change.
    using Edit = std::function<bool(ns::Playlist& playlist, OperationReply& reply)>;
    OperationReply edit(std::int64_t id, const Edit& edit);
    // An edit that also reads other stored values (through store, of the play list's version).
    using ReadingEdit
        = std::function<bool(StoreRead& store, ns::Playlist& playlist, OperationReply& reply)>;
    OperationReply editReading(std::int64_t id, const ReadingEdit& edit);

    ProgramStore& m_programs;
};
