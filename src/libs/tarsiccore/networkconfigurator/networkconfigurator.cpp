#include "networkconfigurator/networkconfigurator.h"

#include "records/advancedfeature/advancedfeaturerecords.h"
#include "records/ethernet/ethernetrecords.h"
#include "records/mobiledata/mobiledatarecords.h"
#include "records/mobilenetwork/mobilenetworkrecords.h"
#include "records/wifinetwork/wifinetworkrecords.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include <QString>

namespace {

// The keyed read of the Wi-Fi station/hotspot switch; its task carries no "orderId".
std::string stationSwitchQuery(const std::string&, const std::string&)
{
    ns::TaskArray task;
    task.type = "WIFI_AP_STATION_SWITCH";
    task.action = ACTION_GET;
    ns::WifiApStation query;
    query.source = TarsicCoreCommon::getSource();
    query.taskArray.push_back(std::move(task));
    return oprow::compactJson(query);
}

// The hotspot members of the request; a channel of -1 (none given) is sent as 6.
std::string hotspotSettings(const ns::AdvancedOption& request, const std::string&)
{
    ns::WifiAPInfo info;
    info.aliasName = request.aliasName;
    info.suffix = request.suffix;
    info.password = request.password;
    info.channelId = request.channelId == -1 ? 6 : request.channelId;
    return oprow::compactJson(info);
}

std::string hotspotSwitch(const ns::AdvancedOption& request, const std::string&)
{
    ns::WifiAPOpenStatus status;
    status.enable = request.enable;
    return oprow::compactJson(status);
}

std::string apnList(const ns::APNInfo& request, const std::string&)
{
    ns::APNSDatas list;
    list.APNs = request.APNs;
    return oprow::compactJson(list);
}

// The terminal takes the host's own request text.
std::string wholeRequest(const ns::FlightModeInfo&, const std::string& json)
{
    return json;
}

} // namespace

namespace {

// The network check settings; the task's own "enable" stays on.
ns::SetNetWorkTaskArrayData networkCheckSettings(const ns::SetNetWorkData& request)
{
    ns::SetNetWorkTaskArrayData data;
    data.networkConfigs = request.data;
    return data;
}

} // namespace

#define TARSIC_OPERATIONS_MODULE NetworkConfigurator
#define TARSIC_OPERATIONS "networkconfigurator/networkconfiguratoroperations.def"
#include "operationtable/defineoperations.inc"
