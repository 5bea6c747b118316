/*
 * Builds the JSON readers and writers for the IP-audio records, from single media up to the
 * request bodies that carry a play order or a timed policy. Each record is a table of fields, and
 * nested records are converted through their own tables, so a failure deep inside a media list
 * ends the read of the outer request. Under absentFails a missing required key throws instead of
 * falling back to a default.
 */
#include "records/ipaudio/ipaudiorecords.h"

#include "records/engine/recordengine.h"

// An element without "gender" is accepted and keeps the empty default, while an explicit null
// still fails in the string conversion. The other keys must be present.
NS_RECORD(IpAudioMediaList, absentFails, NS_FIELD(id, required), NS_FIELD(mid, required),
    NS_FIELD(name, required), NS_FIELD(type, required), NS_FIELD(md5, required),
    NS_FIELD(size, required), NS_FIELD(content, required), NS_FIELD(gender, optional));

NS_RECORD(IpAudioPolicy, absentFails, NS_FIELD(endType, required), NS_FIELD(endValue, required));

NS_RECORD(IpAudioData, absentFails, NS_FIELD(operate, required), NS_FIELD(volume, required),
    NS_FIELD(mediaList, required), NS_FIELD(policy, required));

NS_RECORD(IpAudioDataConditions, absentFails, NS_FIELD(operate, required),
    NS_FIELD(priority, required), NS_FIELD(mediaList, required), NS_FIELD(policy, required),
    NS_FIELD(cron, required), NS_FIELD(enable, required), NS_FIELD(volume, required));

NS_RECORD(IpAudioDataInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(
    IpAudioDataPolicy, absentFails, NS_FIELD(callback, required), NS_FIELD(conditions, required));

NS_RECORD(IpAudioDataPolicyInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(IpAudioDataPolicyTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(IpAudioDataPolicyRequestInfo, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(IpAudioTaskArray, absentFails, NS_FIELD(type, required), NS_FIELD(orderId, required),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(
    IpAudioRequestInfo, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));
