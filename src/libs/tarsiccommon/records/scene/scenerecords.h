#pragma once

// The pages of a program and of a play list: scene items with their time constraints, pages,
// widget groups and widget containers (each container and page in a second, program-file
// form), a window of a program, and the host's page and widget editing requests.

#include "records/displaystyle/displaystylerecords.h"
#include "records/engine/recorddecl.h"
#include "records/placement/placementrecords.h"
#include "records/programedit/programeditrecords.h"
#include "records/widget/widgetrecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The time window of a scene item. Every key is read only when present.
struct Constraints {
    std::string startTime;
    std::vector<std::string> cron;
    std::string endTime;
};
NS_DECLARE_JSON(Constraints);

// The widgets of a widget group.
struct WidgetGroupsContents {
    std::vector<Widget> widgets;
};
NS_DECLARE_JSON(WidgetGroupsContents);

// A group of widgets with its own timing, layout and animations. Its widgets are read from
// "contents" and written to "content".
struct WidgetGroups {
    std::int32_t id = 0;
    std::string name;
    bool enable = false;
    std::int64_t duration = 0;
    std::int32_t repeatCount = 0;
    Layout layout;
    Animation inAnimation;
    Animation outAnimation;
    std::string backgroundMusic;
    std::string backgroundColor;
    std::string backgroundDrawable;
    std::int32_t zOrder = 0;
    WidgetGroupsContents contents;
};
NS_DECLARE_JSON(WidgetGroups);

// The loose widgets and widget groups of a container.
struct Contents {
    std::vector<Widget> widgets;
    std::vector<WidgetGroups> widgetGroups;
};
NS_DECLARE_JSON(Contents);

// The same in the form of the program file.
struct ContentsForJson {
    std::vector<WidgetForJson> widgets;
    std::vector<WidgetGroups> widgetGroups;
};
NS_DECLARE_JSON(ContentsForJson);

// A container of widgets on a page.
struct WidgetContainers {
    std::int32_t id = 0;
    std::string name;
    bool enable = true;
    std::string backgroundColor = "#00000000";
    std::string backgroundDrawable;
    std::string pickPolicy = "ORDER";
    std::int32_t pickCount = 0;
    Layouts layout;
    Border border;
    std::int32_t zOrder = 0;
    std::string itemsSource;
    std::string audioGroup;
    Contents contents;
};
NS_DECLARE_JSON(WidgetContainers);

// The container in the form of the program file: no colour or pick policy of its own.
struct WidgetContainersForJson {
    std::int32_t id = 0;
    std::string name;
    bool enable = true;
    std::string backgroundColor;
    std::string backgroundDrawable;
    std::string pickPolicy;
    std::int32_t pickCount = 0;
    Layouts layout;
    Border border;
    std::int32_t zOrder = 0;
    std::string itemsSource;
    std::string audioGroup;
    ContentsForJson contents;
};
NS_DECLARE_JSON(WidgetContainersForJson);

// One page of a program.
struct ScenePage {
    std::int32_t id = 0;
    std::string name;
    std::vector<WidgetGroups> widgetGroups;
    std::vector<Widget> widgets;
    std::vector<WidgetContainers> widgetContainers;
};
NS_DECLARE_JSON(ScenePage);

struct ScenePageForJson {
    std::int32_t id = 0;
    std::string name;
    std::vector<WidgetGroups> widgetGroups;
    std::vector<Widget> widgets;
    std::vector<WidgetContainersForJson> widgetContainers;
};
NS_DECLARE_JSON(ScenePageForJson);

// One scene item of a play list or of a page list.
struct SceneItems {
    std::int32_t id = 0;
    std::string name;
    bool enable = true;
    std::string type = "PLAYLIST";
    std::string rules = "TIMES";
    std::int64_t duration = 10000;
    std::int32_t repeatCount = 1;
    std::string backgroundColor = "#00ff0000";
    std::string backgroundDrawable;
    std::string backgroundMusic;
    std::vector<Constraints> constraints;
    ScenePage page;
};
NS_DECLARE_JSON(SceneItems);

// The scene item of the program file, without the play-list start values.
struct SceneItemsForJson {
    std::int32_t id = 0;
    std::string name;
    bool enable = false;
    std::string type;
    std::string rules;
    std::int64_t duration = 0;
    std::int32_t repeatCount = 0;
    std::string backgroundColor;
    std::string backgroundDrawable;
    std::string backgroundMusic;
    std::vector<Constraints> constraints;
    ScenePageForJson page;
};
NS_DECLARE_JSON(SceneItemsForJson);

// The attributes of a widget's name.
struct WidgetNameAttribute {
    std::int32_t index = 0;
    float speed = 0.0f;
    std::int32_t turn = 0;
    std::int32_t scroll = 0;
    bool random = false;
    std::string id;
    std::int32_t subtabId = 0;
};
NS_DECLARE_JSON(WidgetNameAttribute);

// A program window's size, position and stacking, in single precision.
struct WinInfo {
    float width = 0.0f;
    float height = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    std::int32_t zindex = 0;
    std::int32_t index = 0;
};
NS_DECLARE_JSON(WinInfo);

// The host's request of setPageParam: a page of a local program and its new content.
struct SetPageParam {
    std::int32_t programID = 0;
    std::int32_t pageID = 0;
    ScenePage pageInfo;
};
NS_DECLARE_JSON(SetPageParam);

// The host's request of setPageParams: a local program and its pages.
struct SetPageParams {
    std::int32_t programID = 0;
    std::vector<SceneItems> sceneItems;
};
NS_DECLARE_JSON(SetPageParams);

// The host's request of setWidgetParam: one widget of a container, page and program.
struct SetWidgetParamInfo {
    std::int32_t programID = 0;
    std::int32_t pageID = 0;
    std::int32_t widgetContainerID = 0;
    std::int32_t widgetID = 0;
    Widget widget;
};
NS_DECLARE_JSON(SetWidgetParamInfo);

} // namespace ns
