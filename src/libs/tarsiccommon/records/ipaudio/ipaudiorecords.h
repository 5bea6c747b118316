#pragma once

// The IP-audio orders: a real-time play order and a timed play policy, as the host sends them
// and as they travel to the terminal inside the keyed command.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One audio medium: its ids, file name, media type, MD5 sum, size and address ("content").
// "gender" alone is optional on reading.
struct IpAudioMediaList {
    std::int32_t id = 0;
    std::int32_t mid = 0;
    std::string name;
    std::string type;
    std::string md5;
    std::int32_t size = 0;
    std::string content;
    std::string gender;
};
NS_DECLARE_JSON(IpAudioMediaList);

// When a play ends: the kind of end ("DURATION" or "TIMES") and its value.
struct IpAudioPolicy {
    std::string endType;
    std::string endValue;
};
NS_DECLARE_JSON(IpAudioPolicy);

// One real-time play order: what to do, at which volume, which media and when to end.
struct IpAudioData {
    std::string operate;
    float volume = 0;
    std::vector<IpAudioMediaList> mediaList;
    IpAudioPolicy policy;
};
NS_DECLARE_JSON(IpAudioData);

// One condition of an audio play policy: the play order with its priority, the cron texts of
// its schedule, and whether it is enabled.
struct IpAudioDataConditions {
    std::string operate;
    std::int32_t priority = 0;
    std::vector<IpAudioMediaList> mediaList;
    IpAudioPolicy policy;
    std::vector<std::string> cron;
    bool enable = false;
    float volume = 0;
};
NS_DECLARE_JSON(IpAudioDataConditions);

// The host's real-time play request.
struct IpAudioDataInfo {
    std::string sn;
    IpAudioData taskInfo;
};
NS_DECLARE_JSON(IpAudioDataInfo);

// An audio play policy: the address to call back and its conditions.
struct IpAudioDataPolicy {
    std::string callback;
    std::vector<IpAudioDataConditions> conditions;
};
NS_DECLARE_JSON(IpAudioDataPolicy);

// The host's play-policy request.
struct IpAudioDataPolicyInfo {
    std::string sn;
    IpAudioDataPolicy taskInfo;
};
NS_DECLARE_JSON(IpAudioDataPolicyInfo);

struct IpAudioDataPolicyTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    IpAudioDataPolicy data;
};
NS_DECLARE_JSON(IpAudioDataPolicyTaskArray);

// The keyed-command body of a play policy.
struct IpAudioDataPolicyRequestInfo {
    Source source;
    std::vector<IpAudioDataPolicyTaskArray> taskArray;
};
NS_DECLARE_JSON(IpAudioDataPolicyRequestInfo);

struct IpAudioTaskArray {
    std::string type;
    std::int32_t orderId = 0;
    std::int32_t action = 0;
    IpAudioData data;
};
NS_DECLARE_JSON(IpAudioTaskArray);

// The keyed-command body of a real-time play order.
struct IpAudioRequestInfo {
    Source source;
    std::vector<IpAudioTaskArray> taskArray;
};
NS_DECLARE_JSON(IpAudioRequestInfo);

} // namespace ns
