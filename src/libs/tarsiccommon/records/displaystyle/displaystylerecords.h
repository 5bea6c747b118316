#pragma once

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>

// Display styles and the small shared records that the widget, clock, weather, text and media
// records nest: how text is paged or scrolled, entrance animations, the weather panel's scroll
// effect, layout styles, background colour and music, and the weather place.

namespace ns {

// An entrance or exit animation. Its writer replaces the target value with an object of
// exactly "type" and "duration".
struct Animation {
    std::int32_t type = 0;
    std::int32_t duration = 0;
};
NS_DECLARE_JSON(Animation);

// The page switching of a paged display.
struct PageSwitchAttributes {
    Animation inAnimation;
    std::int32_t remainDuration = 10000;
};
NS_DECLARE_JSON(PageSwitchAttributes);

// How a text or picture scrolls. The start animation carries a trailing blank
// ("MARQUEE_LEFT ", 13 characters); terminals receive it so.
struct ScrollEffect {
    float speed = 1.0f;
    std::string animation = "MARQUEE_LEFT ";
    std::string headTailSpacing = "0";
    bool isHeadTail = true;
    bool speedByPixelEnable = false;
};
NS_DECLARE_JSON(ScrollEffect);

// Wrapper of one scroll effect.
struct ScrollAttributes {
    ScrollEffect effects;
};
NS_DECLARE_JSON(ScrollAttributes);

// Paged ("PAGE_SWITCH"), scrolling ("SCROLL") or static ("STATIC") display of a text.
struct DisplayStyle {
    std::string type = "PAGE_SWITCH";
    bool singleLine = false;
    PageSwitchAttributes pageSwitchAttributes;
    ScrollAttributes scrollAttributes;
};
NS_DECLARE_JSON(DisplayStyle);

// The scrolling effect of a weather panel (no trailing blank in its animation, a float speed).
struct Effects {
    std::string animation = "MARQUEE_LEFT";
    float speed = 3.0f;
    bool speedByPixelEnable = false;
    bool isHeadTail = true;
    std::string headTailSpacing = "100";
};
NS_DECLARE_JSON(Effects);

// One layout style of a real-time media widget.
struct LayoutStyles {
    std::int32_t type = 0;
    std::string horizontalAlignment;
    std::string verticalAlignment = "VCENTER";
    std::int32_t proportion = 0;
};
NS_DECLARE_JSON(LayoutStyles);

// A plain background colour.
struct Background {
    std::string color = "#000000";
};
NS_DECLARE_JSON(Background);

// The background music setting of rich text.
struct BackgroundMusic {
    bool isTextSync = false;
    std::int32_t duration = 0;
};
NS_DECLARE_JSON(BackgroundMusic);

// The place whose weather a weather panel shows (China, Shaanxi, Xi'an by default).
struct Area {
    std::string country = "中国";
    std::string province = "陕西省";
    std::string city = "西安";
    std::string county = "西安";
    std::string cityCode = "CN101110101";
};
NS_DECLARE_JSON(Area);

} // namespace ns
