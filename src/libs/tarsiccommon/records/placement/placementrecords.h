#pragma once

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

// Placement, schedule and border records that widgets, widget groups, widget containers,
// task items, player windows and reboot tasks hold.

namespace ns {

// The placement of a widget; position and size are texts ("0", "100%").
struct WidgetLayout {
    std::string x = "0";
    std::string y = "0";
    std::string width = "100%";
    std::string height = "100%";
};
NS_DECLARE_JSON(WidgetLayout);

// One play constraint of a widget: a date range and cron texts. The end year is 4017. Its
// writer replaces the target value with a new object.
struct Constraint {
    std::string startTime = "1970-01-01T00:00:00Z+8:00";
    std::vector<std::string> cron {"0 0 0 ? * 1,2,3,4,5,6,7"};
    std::string endTime = "4017-12-30T23:59:59Z+8:00";
};
NS_DECLARE_JSON(Constraint);

// The animated effect of a border (an integer speed, unlike ns::Effects and ns::ScrollEffect).
struct EffectsofBorder {
    std::string animation = "CLOCK_WISE";
    bool isHeadTail = false;
    std::int32_t speed = 0;
    std::string headTailSpacing;
    bool speedByPixelEnable = true;
};
NS_DECLARE_JSON(EffectsofBorder);

// The border of a widget.
struct SDKBorder {
    std::string name = "border";
    std::string borderThickness = "2px,3px,5%,6";
    std::string cornerRadius = "2%";
    std::string backgroundColor = "#ff000000";
    std::int32_t style = 0;
    EffectsofBorder effects;
};
NS_DECLARE_JSON(SDKBorder);

// The border of a widget container.
struct Border {
    std::string foregroundColor = "#FF008000";
    std::string backgroundColor = "#FF000000";
    std::int32_t width = 0;
    std::string borderSource;
    std::string originalBorderSource;
    std::string TempBorderBackgroud;
    std::int32_t style = 0;
    std::int32_t styleForPlenta = 0;
    EffectsofBorder effects;
};
NS_DECLARE_JSON(Border);

// The placement of a widget group, in numbers. Its writer replaces the target value with an
// object of exactly its four keys.
struct Layout {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
NS_DECLARE_JSON(Layout);

// The rectangle of a task item, in texts.
struct DisplayRect {
    std::string x = "0";
    std::string y = "0";
    std::string width = "400";
    std::string height = "400";
};
NS_DECLARE_JSON(DisplayRect);

// One window of a player.
struct Window {
    std::int32_t id = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
};
NS_DECLARE_JSON(Window);

// One trigger of a reboot task.
struct Condition {
    std::vector<std::string> cron;
    bool enable = false;
};
NS_DECLARE_JSON(Condition);

} // namespace ns
