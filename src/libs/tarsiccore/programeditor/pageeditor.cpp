/*
 * Carries out the page and widget operations that arrive as JSON. A changing operation parses its
 * request, then passes a lambda through edit or editReading to ProgramStore::editPlayList; the
 * lambda changes the play list in memory, sets the reply by reference and returns whether to
 * store. The two get operations work on a play list fetched with playList and store nothing.
 * Lambdas find their target through visitPage or visitWidgets, or search the scene items
 * themselves when they work on more than the first page.
 */
#include "programeditor/pageeditor.h"

#include "logmask/logmask.h"
#include "programeditor/percenttext.h"
#include "programeditor/programtexts.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"

#include <algorithm>

namespace {

// Stands for a target that was not found, although the code's name speaks of a callback.
OperationReply missing()
{
    return OperationReply::of(ERR_CALLBACK_IS_NULL);
}

// Rewrites the four texts in place, "0.5" becoming "50.00%". It must run once per layout: "50.00%"
// read again would become "5000.00%".
void percentLayout(ns::Layouts& layout)
{
    layout.x = PercentText::calculateAccuracy(layout.x);
    layout.y = PercentText::calculateAccuracy(layout.y);
    layout.width = PercentText::calculateAccuracy(layout.width);
    layout.height = PercentText::calculateAccuracy(layout.height);
}

// Turns the layouts of a page's containers into percent texts; true when a container's widget
// lasts less than the minimum.
bool preparePage(ns::ScenePage& page, const char* operation)
{
    // Only a flag, not an early return: the remaining layouts must still be converted, because
    // setPageParam stores the page even when a widget is too short.
    bool tooShort = false;
    for (ns::WidgetContainers& container : page.widgetContainers) {
        percentLayout(container.layout);
        for (const ns::Widget& widget : container.contents.widgets) {
            // A duration equal to the minimum passes.
            if (widget.duration < programtext::minimumWidgetDurationMs) {
                TLOG_ERROR("ProgramEditor::{} duration must be greater than 1000ms", operation);
                tooShort = true;
            }
        }
    }
    return tooShort;
}

} // namespace

PageEditor::PageEditor(ProgramStore& programs)
    : m_programs(programs)
{
}

std::vector<ns::WidgetContainers> PageEditor::containersOf(
    const std::vector<ns::TemplateData>& windows, bool wholePercents)
{
    // Picks the text form for all four values: 0.333333 gives "33%" with whole percents and
    // "33.33%" without.
    auto percent = [wholePercents](double v) {
        return wholePercents ? PercentText::wholePercent(v) : PercentText::fromFraction(v);
    };
    std::vector<ns::WidgetContainers> containers;
    containers.reserve(windows.size());
    int k = 0;
    for (const ns::TemplateData& window : windows) {
        ns::Layouts layout;
        layout.x = percent(window.left);
        layout.y = percent(window.top);
        layout.width = percent(window.width);
        layout.height = percent(window.height);
        containers.push_back(ProgramStore::container(++k, layout, window.zindex));
    }
    return containers;
}

bool PageEditor::moveWidget(
    std::vector<ns::Widget>& widgets, std::int32_t target, std::int32_t moved)
{
    // Searches from the back and turns the reverse iterator into a forward index, with size()
    // meaning not found. For a match at index 1 of three widgets, rend() - it is 2, less 1 gives
    // 1.
    auto lastWith = [&widgets](std::int32_t id) {
        auto it = std::find_if(
            widgets.rbegin(), widgets.rend(), [id](const ns::Widget& w) { return w.id == id; });
        return it == widgets.rend() ? widgets.size()
                                    : static_cast<std::size_t>(widgets.rend() - it) - 1;
    };
    // Both indexes refer to the list before anything is removed. With IDs 1, 2, 3, target 1 and
    // moved 3 give 3, 1, 2, while target 3 and moved 1 give 2, 3, 1.
    const std::size_t place = lastWith(target);
    const std::size_t from = lastWith(moved);
    if (place == widgets.size() || from == widgets.size())
        return false;
    // Copied first, since the removal below destroys the original.
    ns::Widget copy = widgets[from];
    widgets.erase(std::remove_if(widgets.begin(), widgets.end(),
                      [moved](const ns::Widget& w) { return w.id == moved; }),
        widgets.end());
    // Removing duplicates can leave the list shorter than place, and inserting past the end is
    // undefined. With IDs 7, 7, 5, target 5 and moved 7, place is 2 but one widget remains, so the
    // copy goes in at index 1.
    widgets.insert(widgets.begin() + static_cast<std::ptrdiff_t>(std::min(place, widgets.size())),
        std::move(copy));
    return true;
}

bool PageEditor::visitPage(
    ns::Playlist& playlist, const ns::WidgetInfo& info, const PageVisit& visit)
{
    // An ID of -1 is treated as no play list. The emptiness test must come before front(), which
    // is undefined on an empty list.
    if (playlist.id == -1 || playlist.sceneItems.empty())
        return false;
    ns::ScenePage& page = playlist.sceneItems.front().page;
    if (page.id != info.pageID)
        return false;
    visit(page);
    return true;
}

bool PageEditor::visitWidgets(
    ns::Playlist& playlist, const ns::WidgetInfo& info, const WidgetVisit& visit)
{
    if (playlist.id == -1 || playlist.sceneItems.empty())
        return false;
    ns::ScenePage& page = playlist.sceneItems.front().page;
    if (page.id != info.pageID)
        return false;
    // Container IDs are matched only within the page already found, so the same ID on another page
    // does not count.
    auto it = std::find_if(page.widgetContainers.begin(), page.widgetContainers.end(),
        [&](const ns::WidgetContainers& c) { return c.id == info.widgetContainerID; });
    if (it == page.widgetContainers.end())
        return false;
    // The widgets are handed over by reference, so what visit adds or erases lands in the caller's
    // play list.
    visit(it->contents.widgets);
    return true;
}

OperationReply PageEditor::edit(std::int64_t id, const Edit& edit)
{
    // Wraps the edit so that it fits editReading, dropping the store that plain edits have no use
    // for.
    return editReading(id, [&edit](StoreRead&, ns::Playlist& playlist, OperationReply& reply) {
        return edit(playlist, reply);
    });
}

OperationReply PageEditor::editReading(std::int64_t id, const ReadingEdit& edit)
{
    // Made inside the change, answered after it; missing unless the edit says otherwise.
    OperationReply reply = missing();
    // Held until this method returns, so it covers the whole change. Deleting a program takes the
    // same lock for its ID.
    const auto programLock = ProgramStore::lockProgram(id);
    switch (m_programs.editPlayList(id,
        [&](StoreRead& store, ns::Playlist& playlist) { return edit(store, playlist, reply); })) {
    // The reply is whatever the edit left. An edit that returned false may have set a more exact
    // answer than missing, as setPageParams does for a short widget.
    case IDataManager::StoreResult::stored:
    case IDataManager::StoreResult::missing: // gone, or the edit found nothing to change
        return reply;
    // The edit may already have set a success reply; it is dropped here because the change was not
    // stored.
    case IDataManager::StoreResult::failed:
        break;
    }
    return OperationReply::of(ERR_INSERT_DATA_FAIL);
}

OperationReply PageEditor::addPage(const std::string& json)
{
    ns::AddPage request;
    jsonToStruct(json, request);
    // The template is read inside the play list's change: the page is laid out by the template
    // as stored when the page is added.
    return editReading(
        request.programID, [&](StoreRead& store, ns::Playlist& playlist, OperationReply& reply) {
            if (playlist.id == -1)
                return false;
            // An unknown template returns false with the reply untouched, so the host gets the
            // missing answer and no page is added.
            const std::optional<std::vector<ns::TemplateData>> windows
                = TemplateStore::windowsOf(store, request.tplID);
            if (!windows)
                return false;
            ns::SceneItems item = ProgramStore::newSceneItem();
            item.page.widgetContainers = containersOf(*windows, true);
            // The answer is filled before item is moved into the play list, because the move
            // leaves its containers unspecified.
            ns::AddPageBackInfo added;
            added.pageID = item.page.id;
            added.widgetContainers = item.page.widgetContainers;
            playlist.sceneItems.push_back(std::move(item));
            reply = OperationReply::data(structToJson(added));
            return true;
        });
}

// Looks through every scene item, whereas visitPage only accepts the page of the first one. A page
// added behind the first can therefore be deleted by its ID.
OperationReply PageEditor::deletePage(const std::string& json)
{
    ns::GetPageParam request;
    jsonToStruct(json, request);
    return edit(request.programID, [&](ns::Playlist& playlist, OperationReply& reply) {
        if (playlist.id == -1 || playlist.sceneItems.empty())
            return false;
        // The first scene item whose page has the ID goes, with its page.
        auto it = std::find_if(playlist.sceneItems.begin(), playlist.sceneItems.end(),
            [&](const ns::SceneItems& s) { return s.page.id == request.pageID; });
        if (it == playlist.sceneItems.end())
            return false;
        playlist.sceneItems.erase(it);
        reply = OperationReply::success();
        return true;
    });
}

OperationReply PageEditor::getPageParam(const std::string& json)
{
    ns::GetPageParam request;
    jsonToStruct(json, request);
    ns::Playlist playlist = m_programs.playList(request.programID);
    std::string text;
    // The container ID is 0 because visitPage does not look at it.
    const ns::WidgetInfo info {request.programID, request.pageID, 0};
    // The play list here is a local copy, so the visit only turns the page into text. An empty
    // text is answered like a page that was not found.
    if (!visitPage(playlist, info, [&](ns::ScenePage& page) { structToJson(page, text); })
        || text.empty())
        return missing();
    return OperationReply::data(std::move(text));
}

OperationReply PageEditor::setPageParam(const std::string& json)
{
    TLOG_INFO("ProgramEditor::setPageParam data {}", LogMask::maskRequest(json));
    ns::SetPageParam request;
    jsonToStruct(json, request);
    return edit(request.programID, [&](ns::Playlist& playlist, OperationReply& reply) {
        bool tooShort = false;
        const ns::WidgetInfo info {request.programID, request.pageID, 0};
        const bool found = visitPage(playlist, info, [&](ns::ScenePage& page) {
            // Conversion is done on a copy. If a layout text throws, the page in the play list has
            // not been touched.
            ns::ScenePage replaced = request.pageInfo;
            // The page keeps the ID it was addressed by, whatever ID the sent page carries;
            // otherwise later requests for that ID would miss it.
            replaced.id = request.pageID;
            tooShort = preparePage(replaced, "setPageParam");
            page = std::move(replaced);
        });
        // The page is kept even with a short widget; the host is told.
        if (found)
            reply = tooShort ? OperationReply::of(ERR_VALUE_RANGE) : OperationReply::success();
        return found;
    });
}

OperationReply PageEditor::setPageParams(const std::string& json)
{
    TLOG_INFO("ProgramEditor::setPageParams data {}", LogMask::maskRequest(json));
    ns::SetPageParams request;
    jsonToStruct(json, request);
    // Checked before the store is opened, since an empty list would wipe out every page of the
    // program.
    if (request.sceneItems.empty()) {
        TLOG_INFO("ProgramEditor::setPageParams sceneItems empty");
        return OperationReply::failure(ERR_VALUE_RANGE, "sceneItems is empty");
    }
    return edit(request.programID, [&](ns::Playlist& playlist, OperationReply& reply) {
        if (playlist.id == -1)
            return false;
        bool tooShort = false;
        for (ns::SceneItems& item : request.sceneItems) {
            // An item sent without constraints gets the default one, so no scene item is stored
            // without any.
            if (item.constraints.empty())
                item.constraints.push_back(ProgramStore::defaultConstraint());
            // preparePage stands on the left of || on purpose. The other way round, the first
            // short widget would stop the later pages from being converted and logged.
            tooShort = preparePage(item.page, "setPageParams") || tooShort;
        }
        // Unlike setPageParam, one short widget refuses the whole request. Returning false stores
        // nothing, and the reply set here still reaches the host.
        if (tooShort) {
            reply = OperationReply::of(ERR_VALUE_RANGE);
            return false;
        }
        // Replaces all scene items of the program, not just those whose pages were sent before.
        playlist.sceneItems = std::move(request.sceneItems);
        reply = OperationReply::success();
        return true;
    });
}

OperationReply PageEditor::addWidget(const std::string& json)
{
    ns::AddWidget request;
    jsonToStruct(json, request);
    return edit(request.programID, [&](ns::Playlist& playlist, OperationReply& reply) {
        ns::AddWidgetBackInfo added;
        const bool found = visitWidgets(
            playlist, ns::toWidgetInfo(request), [&](std::vector<ns::Widget>& widgets) {
                // New IDs continue from the greatest in this container: with widgets 1 and 4, two
                // new ones become 5 and 6, and an empty container starts at 1. IDs are thus unique
                // within the container, not across the page.
                std::int32_t greatest = 0;
                for (const ns::Widget& w : widgets)
                    greatest = std::max(greatest, w.id);
                std::int32_t next = greatest;
                for (const ns::AddWidgetList& entry : request.taskInfo) {
                    // The ID and type inside the sent widget are overwritten, the type by the
                    // entry's widgetMediaType. The new IDs are answered in the order of the
                    // request.
                    ns::Widget widget = entry.widget;
                    widget.id = ++next;
                    widget.type = entry.widgetMediaType;
                    added.widgetID.push_back(widget.id);
                    widgets.push_back(std::move(widget));
                }
            });
        if (found)
            reply = OperationReply::data(structToJson(added));
        return found;
    });
}

OperationReply PageEditor::getWidgetParam(const std::string& json)
{
    ns::GetWidgetParamInfo request;
    jsonToStruct(json, request);
    ns::Playlist playlist = m_programs.playList(request.programID);
    std::string text;
    const bool found
        = visitWidgets(playlist, ns::toWidgetInfo(request), [&](std::vector<ns::Widget>& widgets) {
              for (const ns::Widget& w : widgets)
                  if (w.id == request.widgetID)
                      structToJson(w, text);
          });
    // The container may exist while the widget does not; the text then stays empty and counts as
    // missing.
    if (!found || text.empty())
        return missing();
    return OperationReply::data(std::move(text));
}

OperationReply PageEditor::setWidgetParam(const std::string& json)
{
    ns::SetWidgetParamInfo request;
    jsonToStruct(json, request);
    return edit(request.programID, [&](ns::Playlist& playlist, OperationReply& reply) {
        const bool found = visitWidgets(
            playlist, ns::toWidgetInfo(request), [&](std::vector<ns::Widget>& widgets) {
                // Every widget with the ID is replaced, not just the first. The ID is written back
                // because the assignment brings in the one from the sent widget.
                for (ns::Widget& w : widgets) {
                    if (w.id == request.widgetID) {
                        w = request.widget;
                        w.id = request.widgetID;
                    }
                }
            });
        if (found)
            reply = OperationReply::success();
        return found;
    });
}

OperationReply PageEditor::deleteWidget(const std::string& json)
{
    ns::DeleteWidgetParamInfo request;
    jsonToStruct(json, request);
    return edit(request.programID, [&](ns::Playlist& playlist, OperationReply& reply) {
        const bool found = visitWidgets(
            playlist, ns::toWidgetInfo(request), [&](std::vector<ns::Widget>& widgets) {
                // Each ID removes all widgets that carry it, and an ID without a widget removes
                // nothing. The answer depends on finding the container.
                for (std::int32_t id : request.widgetID)
                    widgets.erase(std::remove_if(widgets.begin(), widgets.end(),
                                      [id](const ns::Widget& w) { return w.id == id; }),
                        widgets.end());
            });
        if (found)
            reply = OperationReply::success();
        return found;
    });
}

OperationReply PageEditor::moveMedia(const std::string& json)
{
    ns::MoveWidgetParamInfo request;
    jsonToStruct(json, request);
    // Guards the use of elements 0 and 1 below. Further IDs are ignored.
    if (request.widgetID.size() < 2)
        return OperationReply::failure(ERR_VALUE_RANGE,
            "widgetID must name the widget whose place is taken and the moved one");
    return edit(request.programID, [&](ns::Playlist& playlist, OperationReply& reply) {
        if (playlist.id == -1)
            return false;
        // Goes through the containers of every page, not only the first, and applies the move
        // wherever the container ID matches. A container that lacks either widget is left as it
        // was.
        for (ns::SceneItems& item : playlist.sceneItems)
            for (ns::WidgetContainers& container : item.page.widgetContainers)
                if (container.id == request.widgetContainerID)
                    moveWidget(
                        container.contents.widgets, request.widgetID[0], request.widgetID[1]);
        reply = OperationReply::success();
        return true;
    });
}
