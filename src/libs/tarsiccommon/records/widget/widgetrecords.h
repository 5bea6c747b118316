#pragma once

#include "records/engine/recorddecl.h"

#include "records/clock/clockrecords.h"
#include "records/displaystyle/displaystylerecords.h"
#include "records/media/mediarecords.h"
#include "records/placement/placementrecords.h"
#include "records/text/textrecords.h"

#include <cstdint>
#include <string>
#include <vector>

// A widget: one rectangle of content on a program page. Its "type" chooses which of its
// attribute members travels under "metadata":
//   "DIGITAL_CLOCK" digitalClock, "ANALOG_CLOCK" analogClock, "SIMPLE_WEATHER" simpleWeather,
//   "ARCH_TEXT" richTextInfo, "PICTURE" scrollAttribute (only with isSupportSpecialEffects),
//   "COLORFUL_TEXT" colorfulText, "COUNT_TIMER" countTimer, "SIMPLE_RSS" rssMetaData,
//   "RT_MEDIA" rtMedia, "STREAM_MEDIA" streamMetadata.
// Every other type carries no metadata; the other members keep their start values.

namespace ns {

// A widget as pages, widget groups and the program editor's requests hold it.
struct Widget {
    std::int32_t id = 1;
    std::string name;
    bool enable = true;
    std::string type;
    std::int32_t duration = 5000;
    std::int32_t repeatCount = 1;
    WidgetLayout layout;
    std::string displayRatio = "FULL";
    Animation inAnimation;
    Animation outAnimation;
    std::string dataSource;
    std::string originalDataSource;
    std::string backgroundMusic;
    std::string backgroundColor = "#00000000";
    std::string backgroundDrawable;
    // Set only by the reader of ns::MediaInfo; the widget's own serialisers leave them alone.
    std::int64_t mStartTimeMillis = 0;
    std::int64_t mEndTimeMillis = 0;
    std::int32_t zOrder = 0;
    std::vector<Constraint> constraints;
    // Filled by the reader when "constraints" holds one constraint object instead of a list;
    // never written.
    Constraint constraint;
    DigitalClock digitalClock;
    AnalogClock analogClock;
    SimpleWeather simpleWeather;
    RichTextInfo richTextInfo;
    ScrollAttribute scrollAttribute;
    SDKBorder border;
    ColorfulText colorfulText;
    CountTimer countTimer;
    RSSMetaData rssMetaData;
    RtMedia rtMedia;
    StreamMetadata streamMetadata;
    std::string functionStorage;
    bool isSupportSpecialEffects = false;
};
NS_DECLARE_JSON(Widget);

// A widget as the program file holds it inside a widget container: no start and end times,
// no single-object constraint; "functionStorage" and "isSupportSpecialEffects" are read but
// not written.
struct WidgetForJson {
    std::int32_t id = 0;
    std::string name;
    bool enable = true;
    std::string type;
    std::int32_t duration = 10000;
    std::int32_t repeatCount = 1;
    WidgetLayout layout;
    std::string displayRatio;
    Animation inAnimation;
    Animation outAnimation;
    std::string dataSource;
    std::string originalDataSource;
    std::string backgroundMusic;
    std::string backgroundColor = "#00000000";
    std::string backgroundDrawable;
    std::int32_t zOrder = 0;
    std::vector<Constraint> constraints;
    DigitalClock digitalClock;
    AnalogClock analogClock;
    SimpleWeather simpleWeather;
    RichTextInfo richTextInfo;
    ScrollAttribute scrollAttribute;
    SDKBorder border;
    ColorfulText colorfulText;
    CountTimer countTimer;
    RSSMetaData rssMetaData;
    RtMedia rtMedia;
    StreamMetadata streamMetadata;
    std::string functionStorage;
    bool isSupportSpecialEffects = false;
};
NS_DECLARE_JSON(WidgetForJson);

// A widget with the place it belongs to and its start and end times, offered to hosts. Read
// from {"playerId".., "widget": {"mStartTimeMillis", "mEndTimeMillis", "widget": {...}}};
// written with the widget's own object under "widget", so it does not read back.
struct MediaInfo {
    std::int32_t playerId = 0;
    std::int32_t taskId = 0;
    std::int32_t layerId = 0;
    std::int32_t pageId = 0;
    std::int32_t containerId = 0;
    Widget widget;
};
NS_DECLARE_JSON(MediaInfo);

} // namespace ns
