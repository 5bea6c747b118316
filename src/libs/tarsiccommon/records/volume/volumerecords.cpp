/*
 * Ties the volume structs to their JSON form, one field list per record. Each NS_FIELD names a
 * struct member, and that name is also the JSON key, so renaming a member changes the message
 * format. With absentFails, a missing required key makes the read fail, while an optional one may
 * be left out. Records nest by member type: a request holds a body, the body holds tasks or
 * conditions, and each level is read by its own list.
 */
#include "records/volume/volumerecords.h"

#include "records/engine/recordengine.h"

// Has the same five keys as TimingVolumeConditions but is a separate type, so a key added to one
// list does not reach the other.
NS_RECORD(SetTimingVolumeCondition, absentFails, NS_FIELD(cron, required),
    NS_FIELD(value, required), NS_FIELD(enable, required), NS_FIELD(startTime, required),
    NS_FIELD(endTime, required));

NS_RECORD(SetTimingVolumeTaskArrayData, absentFails, NS_FIELD(enable, required),
    NS_FIELD(conditions, required));

NS_RECORD(
    SetTimingVolumeRequestData, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(SetTimingVolumeTaskArrayFor0x99, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetTimingVolumeDataFor0x99, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(SetVolumeRequest, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(SetVolumeRequestTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(
    SetVolumeRequestData, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(
    SetVolumeRequestDataFor0x99, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(TimingVolumeConditions, absentFails, NS_FIELD(cron, required), NS_FIELD(value, required),
    NS_FIELD(enable, required), NS_FIELD(startTime, required), NS_FIELD(endTime, required));

NS_RECORD(TimingVolumeInfo, absentFails, NS_FIELD(type, required), NS_FIELD(source, required),
    NS_FIELD(enable, required), NS_FIELD(conditions, required));

NS_RECORD(TimingVolume, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

// This "orderId" lies inside the task's "data" and is separate from the one on the task itself;
// both are required.
NS_RECORD(TimingVolumeResponseTAData, absentFails, NS_FIELD(conditions, required),
    NS_FIELD(enable, required), NS_FIELD(source, required), NS_FIELD(orderId, required));

NS_RECORD(TimingVolumeResponseTaskArray, absentFails, NS_FIELD(action, required),
    NS_FIELD(errorCode, required), NS_FIELD(orderId, required), NS_FIELD(status, required),
    NS_FIELD(type, required), NS_FIELD(data, required));

NS_RECORD(TimingVolumeResponseData, absentFails, NS_FIELD(currentTime, required),
    NS_FIELD(taskArray, required));

// {"ratio":30} is a complete input: "source" then keeps the value the record already had.
NS_RECORD(VolumeInfo, absentFails, NS_FIELD(ratio, required), NS_FIELD(source, optional));

NS_RECORD(Volume, absentFails, NS_FIELD(sn, required), NS_FIELD(volumeInfo, required));

NS_RECORD(VolumeTaskArrayDataFor0x99, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required), NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(VolumeRequestDataFor0x99, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(VolumeResponseTaskArray, absentFails, NS_FIELD(action, required),
    NS_FIELD(errorCode, required), NS_FIELD(orderId, required), NS_FIELD(status, required),
    NS_FIELD(type, required), NS_FIELD(data, required));

// Only "taskArray" is required here, whereas TimingVolumeResponseData requires "currentTime" too.
NS_RECORD(VolumeResponseData, absentFails, NS_FIELD(currentTime, optional),
    NS_FIELD(taskArray, required));
