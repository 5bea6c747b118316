/*
 * Binds the Wi-Fi and network-check structs to their JSON keys, one field list per record. For a
 * required field a missing key makes the read fail; an optional one keeps the member's present
 * value. The family named after the record decides how a missing required key shows itself: as a
 * missing-key error or as a null that the member's type then refuses. Nested records and list
 * elements follow their own entry, not that of the record around them. The scan result is read by
 * hand because three of its texts may be null.
 */
#include "records/wifinetwork/wifinetworkrecords.h"

#include "records/engine/recordengine.h"

#include <string_view>

namespace {

// A required text that may be null: absent fails, null leaves the member, any other value must
// be a string.
void readNullableText(const nlohmann::json& j, std::string_view key, std::string& member)
{
    using ns::rec::Family;
    using ns::rec::Read;
    // A required lookup in this family throws when the key is missing, so the pointer can be used
    // below without a null check.
    const nlohmann::json* value = ns::rec::lookup<Read::required, Family::absentFails>(j, key);
    if (!value->is_null())
        ns::rec::readValue(*value, member);
}

} // namespace

// The only record here in the absentAsNull family: a target without "type" fails with "type must
// be number, but is null", even inside a record that is itself absentFails.
NS_RECORD(GetNetworkCheckConfigs, absentAsNull, NS_FIELD(address, required),
    NS_FIELD(enable, required), NS_FIELD(type, required));

NS_RECORD(SetNetWorkData, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

// "enable" starts as true in the struct but is still required here, so a body without it fails
// instead of switching the check on.
NS_RECORD(SetNetWorkTaskArrayData, absentFails, NS_FIELD(enable, required),
    NS_FIELD(networkConfigs, required));

NS_RECORD(SetNetWorkTaskArray, absentFails, NS_FIELD(type, required), NS_FIELD(orderId, required),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetNetWorkInfo, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(SetWifiApStationSwitchTaskInfo, absentFails, NS_FIELD(state, required),
    NS_FIELD(ssid, required), NS_FIELD(password, required));

NS_RECORD(
    SetWifiApStationSwitch, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// There is no orderId entry, so one that arrives is ignored and none is written.
NS_RECORD(SetWifiApStationSwitchTaskArray, absentFails, NS_FIELD(type, required),
    NS_FIELD(action, required), NS_FIELD(data, required));

NS_RECORD(SetWifiApStationSwitchRequest, absentFails, NS_FIELD(source, required),
    NS_FIELD(taskArray, required));

NS_RECORD(TaskArray, absentFails, NS_FIELD(type, required), NS_FIELD(action, required),
    NS_FIELD(data, required));

NS_RECORD(WifiAPInfo, absentFails, NS_FIELD(aliasName, optional), NS_FIELD(suffix, optional),
    NS_FIELD(password, optional), NS_FIELD(channelId, optional));

NS_RECORD(WifiAPOpenStatus, absentFails, NS_FIELD(enable, optional));

NS_RECORD(WifiApStation, absentFails, NS_FIELD(source, required), NS_FIELD(taskArray, required));

NS_RECORD(WifiConntctInfo, absentFails, NS_FIELD(ssid, required), NS_FIELD(password, required));

NS_RECORD(WifiConnect, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// Optional, so a reply without "orderId" leaves the member's start value -1, which differs from a
// sent 0.
NS_RECORD(WifiCurrentStatusResponseData, absentFails, NS_FIELD(state, optional),
    NS_FIELD(orderId, optional));

NS_RECORD(WifiCurrentStatusResponseTaskArray, absentFails, NS_FIELD(action, optional),
    NS_FIELD(data, optional), NS_FIELD(errorCode, optional), NS_FIELD(orderId, optional),
    NS_FIELD(status, optional), NS_FIELD(type, optional));

NS_RECORD(WifiCurrentStatusResponse, absentFails, NS_FIELD(currentTime, optional),
    NS_FIELD(taskArray, optional));

NS_RECORD(WifiDisconnectInfo, absentFails, NS_FIELD(ssid, required));

NS_RECORD(WifiDisconnect, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

// The texts are marked none because from_json below reads them with its own null rule; to_json
// takes its fields from this list.
NS_FIELDS(WifiListResult, NS_FIELD(bssid, none), NS_FIELD(level, required),
    NS_FIELD(security, none), NS_FIELD(ssid, none), NS_FIELD(state, required));

// Members are filled one by one, so a throw keeps what was already read: with "ssid" missing,
// level has its new value while state is still the old one.
void ns::from_json(const nlohmann::json& j, ns::WifiListResult& value)
{
    using ns::rec::Family;
    using ns::rec::Read;
    readNullableText(j, ns::keys::bssid, value.bssid);
    ns::rec::read<Read::required, Family::absentFails>(j, ns::keys::level, value.level);
    readNullableText(j, ns::keys::security, value.security);
    readNullableText(j, ns::keys::ssid, value.ssid);
    ns::rec::read<Read::required, Family::absentFails>(j, ns::keys::state, value.state);
}

// The struct does not remember that a text was null; what goes out is the string the member holds,
// such as "" for a fresh element.
void ns::to_json(nlohmann::json& j, const ns::WifiListResult& value)
{
    ns::rec::writeFields(j, value, NS_FIELDS_OF(WifiListResult));
}
NS_APPEND_JSON_FROM_FIELDS(WifiListResult);

NS_RECORD(WifiListInfo, absentFails, NS_FIELD(result, required));

NS_RECORD(WifiStateInfo, absentFails, NS_FIELD(state, required));

NS_RECORD(WifiState, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));
