/*
 * Defines the JSON reading and writing of the scene records, from time constraints and widget
 * groups through containers, pages and scene items to the host's editing requests. The play-list
 * and program-file forms use the same keys and differ in the member types and start values of
 * their structs. Keys of the content records are optional, while the host's requests require each
 * of theirs.
 */
#include "records/scene/scenerecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(Constraints, absentAsNull, NS_FIELD(startTime, optional), NS_FIELD(cron, optional),
    NS_FIELD(endTime, optional));

NS_RECORD(WidgetGroupsContents, absentFails, NS_FIELD(widgets, optional));

// The reader takes the widgets from "contents", the writer puts them under "content".
NS_RECORD(WidgetGroups, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(enable, optional), NS_FIELD(duration, optional), NS_FIELD(repeatCount, optional),
    NS_FIELD(layout, optional), NS_FIELD(inAnimation, optional), NS_FIELD(outAnimation, optional),
    NS_FIELD(backgroundMusic, optional), NS_FIELD(backgroundColor, optional),
    NS_FIELD(backgroundDrawable, optional), NS_FIELD(zOrder, optional),
    NS_FIELD(contents, optional).writeAs(ns::keys::content));

NS_RECORD(Contents, absentAsNull, NS_FIELD(widgets, optional), NS_FIELD(widgetGroups, optional));

// Only the loose widgets change type here, to WidgetForJson. The widget groups are the same
// WidgetGroups as in Contents, so widgets inside a group keep the plain form.
NS_RECORD(
    ContentsForJson, absentAsNull, NS_FIELD(widgets, optional), NS_FIELD(widgetGroups, optional));

NS_RECORD(WidgetContainers, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(enable, optional), NS_FIELD(backgroundColor, optional),
    NS_FIELD(backgroundDrawable, optional), NS_FIELD(pickPolicy, optional),
    NS_FIELD(pickCount, optional), NS_FIELD(layout, optional), NS_FIELD(border, optional),
    NS_FIELD(zOrder, optional), NS_FIELD(itemsSource, optional), NS_FIELD(audioGroup, optional),
    NS_FIELD(contents, optional));

// The keys must stay the same as those of WidgetContainers. An element {} leaves backgroundColor
// and pickPolicy empty here, where the other form keeps "#00000000" and "ORDER"; enable starts as
// true in both.
NS_RECORD(WidgetContainersForJson, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(enable, optional), NS_FIELD(backgroundColor, optional),
    NS_FIELD(backgroundDrawable, optional), NS_FIELD(pickPolicy, optional),
    NS_FIELD(pickCount, optional), NS_FIELD(layout, optional), NS_FIELD(border, optional),
    NS_FIELD(zOrder, optional), NS_FIELD(itemsSource, optional), NS_FIELD(audioGroup, optional),
    NS_FIELD(contents, optional));

NS_RECORD(ScenePage, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(widgetGroups, optional), NS_FIELD(widgets, optional),
    NS_FIELD(widgetContainers, optional));

// Differs from ScenePage in the containers alone; the page's own widgets and groups have the same
// types in both.
NS_RECORD(ScenePageForJson, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(widgetGroups, optional), NS_FIELD(widgets, optional),
    NS_FIELD(widgetContainers, optional));

// Each key is read on its own: {"enable":false} read into an existing item leaves its name as it
// was. A page that is present replaces the old one whole, so {"page":{}} clears the page's name
// and widgets.
NS_RECORD(SceneItems, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(enable, optional), NS_FIELD(type, optional), NS_FIELD(rules, optional),
    NS_FIELD(duration, optional), NS_FIELD(repeatCount, optional),
    NS_FIELD(backgroundColor, optional), NS_FIELD(backgroundDrawable, optional),
    NS_FIELD(backgroundMusic, optional), NS_FIELD(constraints, optional), NS_FIELD(page, optional));

NS_RECORD(SceneItemsForJson, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(enable, optional), NS_FIELD(type, optional), NS_FIELD(rules, optional),
    NS_FIELD(duration, optional), NS_FIELD(repeatCount, optional),
    NS_FIELD(backgroundColor, optional), NS_FIELD(backgroundDrawable, optional),
    NS_FIELD(backgroundMusic, optional), NS_FIELD(constraints, optional), NS_FIELD(page, optional));

NS_RECORD(WidgetNameAttribute, absentFails, NS_FIELD(index, optional), NS_FIELD(speed, optional),
    NS_FIELD(turn, optional), NS_FIELD(scroll, optional), NS_FIELD(random, optional),
    NS_FIELD(id, optional), NS_FIELD(subtabId, optional));

NS_RECORD(WinInfo, absentFails, NS_FIELD(width, optional), NS_FIELD(height, optional),
    NS_FIELD(left, optional), NS_FIELD(top, optional), NS_FIELD(zindex, optional),
    NS_FIELD(index, optional));

// The key pageInfo must be present, but {} is enough for it, because the keys of ScenePage are
// optional.
NS_RECORD(SetPageParam, absentFails, NS_FIELD(programID, required), NS_FIELD(pageID, required),
    NS_FIELD(pageInfo, required));

// An element {} in sceneItems is accepted and takes the start values of SceneItems, such as
// duration 10000 and repeatCount 1.
NS_RECORD(
    SetPageParams, absentFails, NS_FIELD(programID, required), NS_FIELD(sceneItems, required));

NS_RECORD(SetWidgetParamInfo, absentFails, NS_FIELD(programID, required),
    NS_FIELD(pageID, required), NS_FIELD(widgetContainerID, required), NS_FIELD(widgetID, required),
    NS_FIELD(widget, required));
