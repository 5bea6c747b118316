#pragma once

#include "records/engine/recorddecl.h"

#include "records/displaystyle/displaystylerecords.h"
#include "records/text/textrecords.h"

#include <cstdint>
#include <string>
#include <vector>

// The metadata of the stream and real-time media widgets, and the play-list addresses that
// hosts may exchange.

namespace ns {

// One media stream. The protocol and media types are free texts ("hls", "m3u8", ...); the
// start volume is 10000.
struct StreamMediaData {
    std::string src;
    std::string stream_media_protocol_type;
    std::string stream_media_type;
    std::int32_t volume = 10000;
};
NS_DECLARE_JSON(StreamMediaData);

// The metadata of a "STREAM_MEDIA" widget.
struct StreamMetadata {
    std::string subType = "STREAM";
    StreamMediaData modelData;
};
NS_DECLARE_JSON(StreamMetadata);

// One value description of a real-time media widget ("compension" is the wire spelling).
struct RegularContents {
    std::string key;
    std::string unit;
    std::int32_t type = 0;
    std::int32_t compension = 0;
    std::vector<std::string> templates;
};
NS_DECLARE_JSON(RegularContents);

// The metadata of an "RT_MEDIA" widget. Its reader reads the nested records over the members
// in place and appends to both lists.
struct RtMedia {
    std::int32_t updatePeriod = 10000;
    std::string regular;
    std::string temperatureUnit = "Celsius";
    std::int32_t temperatureCompensation = 0;
    SolidText solidText;
    TextProperty textAttributes;
    TextProperty valueTextAttributes;
    TextProperty unitTextAttributes;
    DisplayStyle displayStyle;
    std::vector<LayoutStyles> layoutStyles;
    std::vector<RegularContents> regularContents;
};
NS_DECLARE_JSON(RtMedia);

// The three addresses of a play list, offered to hosts.
struct PlaylistUrl {
    std::string planUrl;
    std::string confUrl;
    std::string jobUrl;
};
NS_DECLARE_JSON(PlaylistUrl);

} // namespace ns
