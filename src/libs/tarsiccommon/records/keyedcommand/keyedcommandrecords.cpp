/*
 * Converts the keyed-command records to JSON and back. Plain records are field tables;
 * GetTaskArray has hand-written functions, since its "data" key holds a different record depending
 * on the task's type. absentFails throws on a missing required key, whereas absentAsNull hands
 * null to the value's own conversion, which may throw or start afresh.
 */
#include "records/keyedcommand/keyedcommandrecords.h"

#include "records/engine/recordengine.h"
#include "records/vocabulary/enumnames.h"

namespace {

// The one keyed item whose tasks are sent without an order id.
constexpr char kSupportSensorInfo[] = "SUPPORT_SENSOR_INFO";

} // namespace

// The condition affects writing alone, and the match is exact. Reading still demands orderId, so a
// written sensor-support task cannot be read back by this record.
NS_RECORD(TaskArrayFor0x99, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required).writeIf([](const Rec& r) { return r.type != kSupportSensorInfo; }),
    NS_FIELD(action, required));

NS_RECORD(
    GetFuncDataFor0x99, absentAsNull, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(
    GetVolumeDataFor0x99, absentAsNull, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(
    GetVolumeRequestDataFor0x99, absentAsNull, NS_FIELD(sn, required), NS_FIELD(data, required));

// With "none" the reader skips orderId, yet the writer still puts it out.
NS_RECORD(GetResponseTaskArray, absentAsNull, NS_FIELD(action, required),
    NS_FIELD(errorCode, required), NS_FIELD(orderId, none), NS_FIELD(status, optional),
    NS_FIELD(type, required));

NS_RECORD(
    GetResponseData, absentAsNull, NS_FIELD(currentTime, optional), NS_FIELD(taskArray, required));

// An absent source keeps the value already in the record, unlike in GetFuncDataFor0x99.
NS_RECORD(
    GetTimingVertify, absentAsNull, NS_FIELD(source, optional), NS_FIELD(taskArray, required));

// The task's type chooses which nested record "data" holds, on both sides.
void ns::from_json(const nlohmann::json& j, ns::GetTaskArray& value)
{
    using ns::rec::Family;
    using ns::rec::Read;
    ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::action, value.action);
    // The type must be read before data, as it selects the target. For other types data is
    // ignored.
    ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::type, value.type);
    if (value.type == ns::LORA_SYNC)
        ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::data, value.loraData);
    else if (value.type == ns::NTP_CONFIG)
        ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::data, value.ntpData);
    ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::status, value.status);
    ns::rec::read<Read::optional>(j, ns::keys::errorCode, value.errorCode);
}

void ns::to_json(nlohmann::json& j, const ns::GetTaskArray& value)
{
    ns::rec::write(j, ns::keys::action, value.action);
    ns::rec::write(j, ns::keys::type, value.type);
    // Status -1 ends the object after action and type, so even a set errorCode is dropped.
    if (value.status == -1)
        return;
    ns::rec::write(j, ns::keys::status, value.status);
    if (value.errorCode != -1)
        ns::rec::write(j, ns::keys::errorCode, value.errorCode);
    // Data goes out with status 1 alone; status 2 with errorCode 7 yields the code and no data.
    if (value.status != 1)
        return;
    if (value.type == ns::LORA_SYNC)
        ns::rec::write(j, ns::keys::data, value.loraData);
    else if (value.type == ns::NTP_CONFIG)
        ns::rec::write(j, ns::keys::data, value.ntpData);
}
NS_APPEND_JSON_BY_TREE(GetTaskArray);
