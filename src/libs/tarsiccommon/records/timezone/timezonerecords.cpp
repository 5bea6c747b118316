/*
 * Turns the time records into JSON and back. A record with plain fields needs a single NS_RECORD
 * table, while TimeZoneInfo and TaskArrays have hand-written readers: one member of the first
 * changes its form on reading, and the "data" of the second depends on its type. Nested records go
 * through their own conversions, so TimingVertifyInfo reads its body as a TimingVertify, whose
 * task list is read entry by entry as TaskArrays.
 */
#include "records/timezone/timezonerecords.h"

#include "records/engine/recordengine.h"
#include "records/vocabulary/enumnames.h"

namespace {

// The one keyed item whose tasks are sent without an order id.
constexpr char kSupportSensorInfo[] = "SUPPORT_SENSOR_INFO";

} // namespace

NS_RECORD(SetTimeAndZoneData, absentFails, NS_FIELD(utcTimeMillis, required),
    NS_FIELD(timeZone, required), NS_FIELD(gmt, required), NS_FIELD(isTimeOffsetEnable, required),
    NS_FIELD(beginTime, required), NS_FIELD(endTime, required),
    NS_FIELD(timeOffsetValue, required));

NS_RECORD(SetTimeAndZone, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// The condition compares the text of type and acts on writing: a "SUPPORT_SENSOR_INFO" task gives
// action, data and type, while any other type, even an empty one, also gets its orderId, 0 if it
// was never set.
NS_RECORD(SetTimeAndZoneTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(orderId, required).writeIf([](const Rec& r) { return r.type != kSupportSensorInfo; }),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(
    SetTimeAndZoneRequest, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

// This table serves the writer. The reader below spells out its own rule for each key, so a change
// of a rule here has to be made there too.
NS_FIELDS(TimeZoneInfo, NS_FIELD(utcTimeMillis, required), NS_FIELD(timeZone, required),
    NS_FIELD(gmt, optional), NS_FIELD(isTimeOffsetEnable, none), NS_FIELD(beginTime, optional),
    NS_FIELD(endTime, optional), NS_FIELD(timeOffsetValue, required));

void ns::from_json(const nlohmann::json& j, ns::TimeZoneInfo& value)
{
    using ns::rec::Family;
    using ns::rec::Read;
    ns::rec::read<Read::required, Family::absentFails>(
        j, ns::keys::utcTimeMillis, value.utcTimeMillis);
    ns::rec::read<Read::required, Family::absentFails>(j, ns::keys::timeZone, value.timeZone);
    ns::rec::read<Read::optional>(j, ns::keys::gmt, value.gmt);
    // A JSON boolean, kept as text.
    bool offsetEnabled = false;
    // Read into a local first because the member is a string and the key holds a boolean. A
    // missing key fails here, before the member is touched but after utcTimeMillis, timeZone and
    // gmt were set.
    ns::rec::read<Read::required, Family::absentFails>(
        j, ns::keys::isTimeOffsetEnable, offsetEnabled);
    value.isTimeOffsetEnable = offsetEnabled ? "true" : "false";
    ns::rec::read<Read::optional>(j, ns::keys::beginTime, value.beginTime);
    ns::rec::read<Read::optional>(j, ns::keys::endTime, value.endTime);
    ns::rec::read<Read::required, Family::absentFails>(
        j, ns::keys::timeOffsetValue, value.timeOffsetValue);
}

void ns::to_json(nlohmann::json& j, const ns::TimeZoneInfo& value)
{
    // The flag goes out as the member's text: "true" or "false" after a read, "" for a record that
    // was never filled.
    ns::rec::writeFields(j, value, NS_FIELDS_OF(TimeZoneInfo));
}
NS_APPEND_JSON_FROM_FIELDS(TimeZoneInfo);

NS_RECORD(TimeAndZone, absentFails, NS_FIELD(sn, required), NS_FIELD(currentTime, required),
    NS_FIELD(timeZoneInfo, required));

NS_RECORD(TimeZoneListData, absentFails, NS_FIELD(id, required), NS_FIELD(name, required));

NS_RECORD(TimeZoneList, absentFails, NS_FIELD(timeZoneListData, required));

NS_RECORD(Compatibility, absentAsNull, NS_FIELD(supportLoraInfo, optional));

NS_RECORD(TimingInfo, absentFails, NS_FIELD(enable, required), NS_FIELD(type, optional),
    NS_FIELD(source, optional), NS_FIELD(ntp, required), NS_FIELD(lora, required),
    NS_FIELD(gps, required), NS_FIELD(compatibility, optional));

// The task's type chooses the record under "data", on both sides.
void ns::from_json(const nlohmann::json& j, ns::TaskArrays& value)
{
    using ns::rec::Family;
    using ns::rec::Read;
    ns::rec::read<Read::required, Family::absentFails>(j, ns::keys::action, value.action);
    // Has to come before "data", since the type just read picks the branch. With another type
    // "data" is not looked at, and both settings members keep what they held.
    ns::rec::read<Read::required, Family::absentFails>(j, ns::keys::type, value.type);
    if (value.type == ns::LORA_SYNC)
        ns::rec::read<Read::required, Family::absentFails>(j, ns::keys::data, value.loraData);
    else if (value.type == ns::NTP_CONFIG)
        ns::rec::read<Read::required, Family::absentFails>(j, ns::keys::data, value.ntpData);
}

void ns::to_json(nlohmann::json& j, const ns::TaskArrays& value)
{
    ns::rec::write(j, ns::keys::action, value.action);
    ns::rec::write(j, ns::keys::type, value.type);
    // A task of another type is written with action and type alone.
    if (value.type == ns::LORA_SYNC)
        ns::rec::write(j, ns::keys::data, value.loraData);
    else if (value.type == ns::NTP_CONFIG)
        ns::rec::write(j, ns::keys::data, value.ntpData);
}
NS_APPEND_JSON_BY_TREE(TaskArrays);

NS_RECORD(TimingVertify, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

// The key is "TimingInfo" with a capital, so it is named apart from the member.
NS_RECORD(TimingVertifyInfo, absentFails, NS_FIELD(sn, required),
    NS_FIELD_KEY(timingInfo, TimingInfo, required));

NS_RECORD(VerifyNetTimeInfo, absentFails, NS_FIELD(sn, required),
    NS_FIELD_KEY(timingInfo, TimingInfo, optional));
