#pragma once

// Video source: the manual switch (host request and keyed-command body), the video-control
// settings with their conditions, and the terminal's video-state reply.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The number of the video source to switch to.
struct VideoSetData {
    std::int32_t videoSource = 0;
};
NS_DECLARE_JSON(VideoSetData);

// The host's request of setVideoSourceManualFor0x99.
struct VideoSetRequset {
    std::string sn;
    VideoSetData data;
};
NS_DECLARE_JSON(VideoSetRequset);

// One task of the keyed-command switch (written only).
struct VideoSetTaskFor0x99 {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    VideoSetData data;
};
NS_DECLARE_WRITER(VideoSetTaskFor0x99);

// The keyed-command body of the switch (written only).
struct VideoSetRequestFor0x99 {
    Source source;
    std::vector<VideoSetTaskFor0x99> taskArray;
};
NS_DECLARE_WRITER(VideoSetRequestFor0x99);

// One condition of a video-source policy: a cron text, a source number, on or off.
struct VedioCondition {
    std::string cron;
    std::int32_t source = 0;
    bool enable = false;
};
NS_DECLARE_JSON(VedioCondition);

// The video-control settings; every key is read only when present. Each condition may come as
// an object or as a JSON text holding one; read conditions are added to the list.
struct VideoSourceInfo {
    std::string type;
    Source source;
    std::int32_t videoMode = 0;
    std::int32_t videoSource = 0;
    bool isScale = false;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::vector<VedioCondition> conditions;
};
NS_DECLARE_JSON(VideoSourceInfo);

// The host's request of setVideoControlInfo; the settings stand under "videdSourceInfo".
struct VideoSourceCtrlInfo {
    std::string sn;
    VideoSourceInfo videdSourceInfo;
};
NS_DECLARE_JSON(VideoSourceCtrlInfo);

// The video state a reply task reports.
struct VideoStatusResponseData {
    bool enable = false;
    bool isScale = false;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t videoMode = 0;
    std::int32_t videoSource = 0;
    std::int32_t orderId = 0;
};
NS_DECLARE_JSON(VideoStatusResponseData);

struct VideoStatusResponseTask {
    std::int32_t action = 0;
    std::int32_t errorCode = 0;
    std::int32_t orderId = 0;
    std::int32_t status = 0;
    std::string type;
    VideoStatusResponseData data;
};
NS_DECLARE_JSON(VideoStatusResponseTask);

// The terminal's reply of getVideoSourceManualFor0x99.
struct VideoStatusResponseInfo {
    std::vector<VideoStatusResponseTask> taskArray;
};
NS_DECLARE_JSON(VideoStatusResponseInfo);

} // namespace ns
