/*
 * Plays a terminal's part with canned JSON: a table of replies is built once from the operation
 * lists, and each request frame is answered from it. While the lists are expanded, plain reads are
 * stored by command and sub-type and keyed reads by key. A request then takes one of two ways: the
 * keyed command is answered task by task, while any other is answered as a write with an empty
 * body or as a read with a stored one. Reads without an entry still get a small generic document,
 * and the code sent is 0 in every case. After it is built the table is only read.
 */
#include "simulatedreplies.h"

#include "operationtable/keyedkeys.h"
#include "records/advanced/advancedrecords.h"
#include "records/advancedfeature/advancedfeaturerecords.h"
#include "records/brightness/brightnessrecords.h"
#include "records/brightnessreply/brightnessreplyrecords.h"
#include "records/cloudbinding/cloudbindingrecords.h"
#include "records/collector/collectorrecords.h"
#include "records/deviceinfo/deviceinforecords.h"
#include "records/display/displayrecords.h"
#include "records/ethernet/ethernetrecords.h"
#include "records/files/filesrecords.h"
#include "records/functionpower/functionpowerrecords.h"
#include "records/login/loginrecords.h"
#include "records/manualpower/manualpowerrecords.h"
#include "records/mobiledata/mobiledatarecords.h"
#include "records/mobilenetwork/mobilenetworkrecords.h"
#include "records/monitor/monitorrecords.h"
#include "records/playerbinding/playerbindingrecords.h"
#include "records/power/powerrecords.h"
#include "records/programbuild/programbuildrecords.h"
#include "records/ratio/ratiorecords.h"
#include "records/reboot/rebootrecords.h"
#include "records/receivingcard/receivingcardrecords.h"
#include "records/relay/relayrecords.h"
#include "records/resolution/resolutionrecords.h"
#include "records/screen/screenrecords.h"
#include "records/screenattribute/screenattributerecords.h"
#include "records/screenbrightness/screenbrightnessrecords.h"
#include "records/screenpower/screenpowerrecords.h"
#include "records/screenswitch/screenswitchrecords.h"
#include "records/sensor/sensorrecords.h"
#include "records/solidpower/solidpowerrecords.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"
#include "records/terminalservice/terminalservicerecords.h"
#include "records/timezone/timezonerecords.h"
#include "records/transfer/transferrecords.h"
#include "records/videopolicy/videopolicyrecords.h"
#include "records/videosource/videosourcerecords.h"
#include "records/volume/volumerecords.h"
#include "records/vpn/vpnrecords.h"
#include "records/wifinetwork/wifinetworkrecords.h"
#include "tcp/encswhat.h"

#include <cctype>
#include <functional>

namespace {

// A fixed time keeps the replies the same from run to run. The millisecond value in
// getCurrentTimeAndZone stands for the same moment, so the two have to be changed together.
constexpr char kCurrentTime[] = "2026-01-01 08:00:00";

// The reply marker of a keyed read that names no reply record.
struct NoReply { };
// Marks a keyed read without a data record; its task then carries an empty object as data.
struct NoData { };

template <class Record> nlohmann::json jsonOf(const Record& record)
{
    nlohmann::json j;
    ns::to_json(j, record);
    return j;
}

// Only the key is lowered, so part has to be given in lower case: "videosource" finds videoSource,
// while "videoSource" would find nothing. The cast to unsigned char is needed because tolower is
// undefined for negative values other than EOF.
bool keyHas(const std::string& key, const char* part)
{
    std::string lower;
    for (char c : key)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(part) != std::string::npos;
}

// A record's default values turned plausible by the members' names: a ratio of one half,
// switched-on settings, an open state, a manual mode, a time and a version.
void makePlausible(nlohmann::json& value, const std::string& key = std::string())
{
    // inner refers to the value inside the document, so the recursion changes it in place. The
    // member's name goes down with it, because a bare value does not know what it is called.
    if (value.is_object()) {
        for (auto& [member, inner] : value.items())
            makePlausible(inner, member);
        return;
    }
    // Elements take the name of their array, so the numbers in an array called ratios would each
    // become 0.5.
    if (value.is_array()) {
        for (auto& inner : value)
            makePlausible(inner, key);
        return;
    }
    // A ratio is overwritten even when the record already gives it a number. Replies that need
    // another ratio are therefore made with jsonOf and not with plausible.
    if (keyHas(key, "ratio") && (value.is_number() || value.is_null()))
        value = 0.5;
    else if (key == "enable" && value.is_boolean())
        value = true;
    else if (value.is_string() && value.get<std::string>().empty()) {
        // Only empty strings are filled, and the first match wins. "state", "action" and "mode"
        // must match exactly, so an empty playState stays empty, while updateTime gets the time
        // because the later tests look for a part of the name.
        if (key == "state" || key == "action")
            value = "OPEN";
        else if (key == "mode")
            value = "MANUALLY";
        else if (keyHas(key, "videosource"))
            value = "HDMI";
        else if (keyHas(key, "time"))
            value = kCurrentTime;
        else if (keyHas(key, "version"))
            value = "1.4.2";
    }
}

// Changes the JSON copy only; the record passed in keeps its defaults.
template <class Record> nlohmann::json plausible(const Record& record)
{
    nlohmann::json j = jsonOf(record);
    makePlausible(j);
    return j;
}

// The reply document of a keyed read: the reply record holding one task of the read's key, done
// (errorCode 0), with its data.
template <class Reply, class Data> nlohmann::json keyedReplyDocument(const char* key)
{
    nlohmann::json task;
    nlohmann::json reply;
    // NoReply has no taskArray, so the other branch would not compile for it; if constexpr leaves
    // that branch out.
    if constexpr (std::is_same_v<Reply, NoReply>) {
        reply = {{"currentTime", kCurrentTime}};
        task = nlohmann::json::object();
    } else {
        reply = jsonOf(Reply {});
        reply["currentTime"] = kCurrentTime;
        // The element type of the record's own taskArray gives the task its other members with
        // their defaults.
        task = jsonOf(typename decltype(Reply::taskArray)::value_type {});
    }
    // Set after the task has been made from its record, so these four values replace the record's
    // defaults.
    task["type"] = key;
    task["action"] = ACTION_GET;
    // Stands in until a request comes: keyedAnswer puts the order number of the asking task here.
    task["orderId"] = -1;
    task["errorCode"] = 0;
    if constexpr (std::is_same_v<Data, NoData>)
        task["data"] = nlohmann::json::object();
    else
        task["data"] = plausible(Data {});
    // Holds exactly one task, which keyedAnswer relies on when it takes element 0.
    reply["taskArray"] = nlohmann::json::array({task});
    return reply;
}

// Declared without a body because it is used in decltype alone: given a pointer to a member, its
// return type is the type of that member.
template <class Owner, class Member> Member memberOf(Member Owner::*);

// The setting that a write of the same command and sub-type sends (its payload member), with
// plausible values: what the read of that setting answers.
template <auto Payload> nlohmann::json settingOf()
{
    // For &ns::TimingVolume::data this creates a default value of the type of data and turns it
    // into JSON. The owning record is never created, so its other members do not appear in the
    // reply.
    nlohmann::json j = decltype(memberOf(Payload)) {};
    makePlausible(j);
    return j;
}

// The reply records of the plain reads: the operation lists give their rows, not what the
// terminal answers, so each read is paired with its record here: the setting its write sends,
// or a record of its own.
const std::map<std::string, std::function<nlohmann::json()>>& plainReadRecords()
{
    // The keys are the operation names as the lists spell them, compared exactly, so the capital
    // in GetSpliceInfo matters. The values are functions, so a reply is made only when addRow
    // finds a row for it.
    static const std::map<std::string, std::function<nlohmann::json()>> records {
        {"getHdmiOutputStatus", &settingOf<&ns::SetTerminalStatus::info>},
        {"getOTGUSBMode", &settingOf<&ns::AdvancedOption::modeInfo>},
        {"GetSpliceInfo", &settingOf<&ns::SpliceData::spliceInfo>},
        {"getWifiEnabled", &settingOf<&ns::WifiState::taskInfo>},
        {"getEthernetInfo", &settingOf<&ns::EthernetInfo::taskInfo>},
        {"getMobileNetwork", &settingOf<&ns::MobileNetwork::mobileData>},
        {"getManualPowerSwitchStatus", &settingOf<&ns::ManualPowerSwitchStatusInfo::data>},
        {"getTimingPowerSwitchStatus", &settingOf<&ns::FunctionPowerPolicy::taskInfo>},
        {"getScreenAttribute", &settingOf<&ns::ScreenAttributeInfo::screenAttribute>},
        {"getColorTemperature", &settingOf<&ns::ColorTemperature::colorTemperatureInfo>},
        {"getTendraConfigInfo", &settingOf<&ns::SetTendraConfigInfo::requestInfo>},
        {"getUSBAuthentic", &settingOf<&ns::USBAuthenticData::taskInfo>},
        {"getVideoControlInfo", &settingOf<&ns::VideoSourceCtrlInfo::videdSourceInfo>},
        {"getVideoEDID", &settingOf<&ns::EDIDControl::taskInfo>},
        {"getVPNConnectInfo", &settingOf<&ns::VPN::taskInfo>},
        {"getTimingVolume", &settingOf<&ns::TimingVolume::data>},
        {"getVolume",
            [] {
                ns::VolumeInfo volume;
                // Volume uses 60 here where brightness uses 0.5; plausible would turn a numeric
                // ratio member into 0.5.
                volume.ratio = 60.0f;
                return jsonOf(volume);
            }},
        {"getScreenBrightness",
            [] {
                ns::ScreenBrightnessInfo brightness;
                brightness.ratio = 0.5f;
                return jsonOf(brightness);
            }},
        {"getBrightnessAdjustMode",
            [] {
                ns::BrightnessAdjustModeInfo mode;
                // makePlausible has no rule for a member called type, so the record is filled by
                // hand.
                mode.type = "BRIGHTNESS";
                mode.mode = "MANUALLY";
                return jsonOf(mode);
            }},
        {"getCurrentResolution",
            [] {
                ns::ResolutionInfo current;
                current.displayMode = 1;
                // The same text is in the list of getSupportedResolution, which keeps the current
                // resolution among the supported ones.
                current.resolutionValue = "1920X1080p-60";
                return jsonOf(current);
            }},
        {"getSupportedResolution",
            [] {
                // Created as an array so that the reply is a bare list and not an object around
                // one.
                nlohmann::json list = nlohmann::json::array();
                for (const char* value : {"3840X2160p-30", "1920X1080p-60", "1280X720p-60"}) {
                    ns::ResolutionInfo resolution;
                    resolution.displayMode = 1;
                    resolution.resolutionValue = value;
                    list.push_back(jsonOf(resolution));
                }
                return list;
            }},
        {"getBrightnessPolicy", &settingOf<&ns::ScreenBrightnessPolicyDetailInt::taskInfo>},
        {"getPickerReceiver",
            [] {
                // Filled from the inside out: push_back copies, so a change made to receiver or
                // picker after its push would not reach the reply.
                ns::Receiver receiver;
                receiver.outputDestination = "TCP_NET_WORK";
                ns::Picker picker;
                picker.type = "CPU_USAGE";
                picker.pickType = "PERIOD";
                picker.period = 1000;
                picker.receivers.push_back(receiver);
                ns::CollectorInfo collectors;
                collectors.pickers.push_back(picker);
                return jsonOf(collectors);
            }},
        {"getReBootTask", &settingOf<&ns::RebootTaskData::taskInfo>},
        {"getScreenPowerState", &settingOf<&ns::ScreenPower::taskInfo>},
        {"getScreenPowerPolicy", &settingOf<&ns::ScreenPowerPolicy::taskInfo>},
        {"getScreenPowerMode", &settingOf<&ns::ScreenPowerMode::taskInfo>},
        {"getUserInfo",
            [] {
                nlohmann::json user = settingOf<&ns::ScreenUserInfo::userInfo>();
                // Replaces whatever the default record holds. The firmware reply in demo() gives
                // the same text as its product name.
                user["aliasName"] = "SIM-PLAYER";
                return user;
            }},
        {"getAPNetwork",
            [] {
                ns::WifiAPInfo hotspot;
                hotspot.aliasName = "SIM-AP";
                hotspot.suffix = "0001";
                hotspot.password = "12345678";
                hotspot.channelId = 6;
                return jsonOf(hotspot);
            }},
        // Flight mode off: the switch of the record, not a setting that is on.
        {"getFlightMode", [] { return jsonOf(ns::FlightModeInfo {}); }},
        {"getIsUseDayLightTime", [] { return plausible(ns::IsUseDayLightTimeResponse {}); }},
        {"getSyncPlay", [] { return plausible(ns::SyncPlayResponseData {}); }},
        {"getBindPlayer", [] { return plausible(ns::BindPlayerInfo {}); }},
        {"getMonitorInfoByReceiverIndex", [] { return plausible(ns::ReceiveCardMonitorInfo {}); }},
        {"isMobileModuleExisted",
            [] {
                ns::Existed existed;
                // Set by hand because makePlausible switches on only booleans called enable.
                existed.existed = true;
                return jsonOf(existed);
            }},
        {"get4GNetworkStatus",
            [] {
                ns::NetworkStatus4G status;
                status.mobileNetState = 1;
                status.netType = 4;
                return jsonOf(status);
            }},
        {"getAPNInfo",
            [] {
                ns::APNInfoData apn;
                apn.carrier = "SIM Mobile";
                // Both codes are text, which keeps the leading zero of "00".
                apn.mcc = "460";
                apn.mnc = "00";
                apn.Apn = "cmnet";
                ns::APNSDatas list;
                list.APNs.push_back(apn);
                return jsonOf(list);
            }},
        {"getEnvironmentBrightness",
            [] {
                ns::GetEnvironmentBrightnessReturnData environment;
                environment.value = 320;
                return jsonOf(environment);
            }},
        {"getCurrentTimeAndZone",
            [] {
                ns::TimeZoneInfo zone;
                // Divided by 1000 this is midnight UTC on the day of kCurrentTime; eight hours
                // more give its 08:00:00.
                zone.utcTimeMillis = 1767225600000; // kCurrentTime in UTC+8
                zone.timeZone = "Asia/Shanghai";
                zone.gmt = "GMT+08:00";
                zone.isTimeOffsetEnable = "false";
                return jsonOf(zone);
            }},
        {"getLoraInfo",
            [] {
                ns::GetLoraInfos lora;
                lora.exist = true;
                lora.frequency = 470.5f;
                lora.power = 20.0f;
                lora.version = 2;
                lora.channel = 1.0f;
                lora.baudRate = 9600;
                // 2.4 has no exact binary form, so the JSON text can show more digits, unlike
                // 470.5 or 20.
                lora.transSpeed = 2.4f;
                lora.workState = 1;
                lora.modelNum = 1;
                return jsonOf(lora);
            }},
        {"getReceiverCountAndInfo",
            [] {
                ns::ReceiveCardRegionInfo cards;
                // Two cards side by side: the first begins at X 0 and the second at 128, so
                // together they cover 256 by 128. Members that are not set here, such as those for
                // the other direction, keep the record's defaults.
                for (int column = 0; column < 2; ++column) {
                    ns::ReceiveCardRegionInfoData card;
                    card.connectIndex = column;
                    card.X = column * 128;
                    card.XInPort = column * 128;
                    card.width = 128;
                    card.height = 128;
                    cards.receiveCardRegionInfo.push_back(card);
                }
                return jsonOf(cards);
            }},
        {"getProgramInfo",
            [] {
                ns::ProgramInfos program;
                program.isSupportMd5Checkout = true;
                program.identifier = "sim-program-1";
                program.name = "Demo program";
                ns::GetProgramInfos list;
                list.programInfos.push_back(program);
                return jsonOf(list);
            }},
        {"getWifiList",
            [] {
                ns::WifiListResult network;
                // The first byte, 02, marks a locally administered address, so it belongs to no
                // manufacturer's range.
                network.bssid = "02:00:00:00:00:01";
                network.level = -48;
                network.security = "WPA2";
                network.ssid = "sim-wifi";
                // The explicit array call makes a list of one network, since this reply too is a
                // bare array.
                return nlohmann::json::array({jsonOf(network)});
            }},
        {"getPlaylogPath",
            [] {
                ns::GetPlaylogPathResponse log;
                // The day of kCurrentTime and the day before it.
                log.logList = {"play-2025-12-31.log", "play-2026-01-01.log"};
                log.url = "/sdcard/tarsic/playlog/";
                return jsonOf(log);
            }},
        // The font module reads both: the upload folder, then the fonts the terminal has.
        {"getPlayFontUploadPath",
            [] {
                return nlohmann::json {{"fontPath", "/sdcard/tarsic/fonts/"}};
            }},
        {"getTerminalFont",
            [] {
                // array fixes the outer level as a list. The braces inside become an object
                // because each pair begins with a string. The src path lies in the folder that
                // getPlayFontUploadPath reports.
                return nlohmann::json {{"supportFonts",
                    nlohmann::json::array({{{"name", "NotoSansCJK"},
                        {"src", "/sdcard/tarsic/fonts/NotoSansCJK.ttf"}}})}};
            }},
        {"getRunningLogPath",
            [] {
                ns::RunningLogInfo log;
                log.generalUrl = "/sdcard/tarsic/logs/running.log";
                log.zipUrl = "/sdcard/tarsic/logs/running.zip";
                return jsonOf(log);
            }},
    };
    return records;
}

} // namespace

const SimulatedReplies& SimulatedReplies::demo()
{
    // The lambda runs once, at the first call, and C++ makes other threads wait until it is done.
    // The reference that is returned stays valid until the program's static objects are destroyed.
    static const SimulatedReplies table = [] {
        SimulatedReplies replies;
        // Every row of every operation list: plain rows give command, sub-type and action,
        // keyed reads their key and reply record; keyed writes need no row (their answer is the
        // request's tasks, done).
#define TERMINAL_OPERATION(name, what, type, action, ...) replies.addRow(#name, what, type, action);
// Rows whose request body is built by code differ only on the sending side; for the replies they
// count like the plain ones.
#define TERMINAL_OPERATION_BUILT(name, what, type, action, ...)                                    \
    replies.addRow(#name, what, type, action);
// One line of a list becomes one addKeyedRead call, with the reply document made from the two
// record types it names. The markers NoReply and NoData can stand for either of them.
#define KEYED_READ(name, key, Kind, Reply, Data)                                                   \
    replies.addKeyedRead(key, keyedReplyDocument<Reply, Data>(key));
// Such a row names no key, so the key is looked up by the operation's name. at throws
// std::out_of_range for a name that is not in builtReadKeys, so a new row of this kind needs an
// entry there. The map has to be declared before the includes, where the macro is expanded.
#define KEYED_READ_BUILT(name, Request, body, Kind, Reply, Data)                                   \
    replies.addKeyedRead(                                                                          \
        builtReadKeys.at(#name), keyedReplyDocument<Reply, Data>(builtReadKeys.at(#name)));
// Expands to nothing, yet it must be defined, since the lists contain such rows.
#define KEYED_WRITE(...)
        // (The file module's list names commands it keeps to itself; its reads answer as reads
        // no list holds.)
        // The keys of the reads whose body their module writes.
        const std::map<std::string, const char*> builtReadKeys {
            {"getSupportSensorInfo", keyedkey::SUPPORT_SENSOR_INFO}};
#include "acquisitionreceiver/acquisitionreceiveroperations.def"
#include "advancedfeatures/advancedfeaturesoperations.def"
#include "appmanager/appmanageroperations.def"
#include "cloudconfigurator/cloudconfiguratoroperations.def"
#include "ipaudio/ipaudiooperations.def"
#include "ledsplicer/ledspliceroperations.def"
#include "lightcontroller/lightcontrolleroperations.def"
#include "listmanager/listmanageroperations.def"
#include "monitorconfigurator/monitorconfiguratoroperations.def"
#include "networkconfigurator/networkconfiguratoroperations.def"
#include "playfont/playfontoperations.def"
#include "playlogger/playloggeroperations.def"
#include "powercontroller/powercontrolleroperations.def"
#include "powermanager/powermanageroperations.def"
#include "radiofrequency/radiofrequencyoperations.def"
#include "runninglogger/runningloggeroperations.def"
#include "screenconfiguration/screenconfigurationoperations.def"
#include "screenmanager/screenmanageroperations.def"
#include "sensor/sensoroperations.def"
#include "statuscollector/statuscollectoroperations.def"
#include "switchcontroller/switchcontrolleroperations.def"
#include "temperaturecontroller/temperaturecontrolleroperations.def"
#include "tendraconfigurator/tendraconfiguratoroperations.def"
#include "usbdromel/usbdromeloperations.def"
#include "usermanager/usermanageroperations.def"
#include "videosourcecontroller/videosourcecontrolleroperations.def"
#include "volumecontroller/volumecontrolleroperations.def"
#include "vpnconnection/vpnconnectionoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
#undef KEYED_READ
#undef KEYED_READ_BUILT
#undef KEYED_WRITE
        // The log-in's reads, which no operation list holds: its firmware read first.
        ns::Version4CS firmware;
        // Set by hand, with the main version equal to the text that makePlausible gives to empty
        // version members.
        firmware.fpga = "1.0";
        firmware.model = "SIM";
        firmware.mainVersion = "1.4.2";
        firmware.productName = "SIM-PLAYER";
        // Stored by command alone, so it answers whatever sub-type the request carries, unless a
        // list row has the exact pair.
        replies.m_commandReads[WHAT_FIRMWARE_INFO] = jsonOf(firmware).dump();
        // The log-in's other reads.
        replies.m_commandReads[WHAT_PRODUCT_INFO] = plausible(ns::ConfigInfo {}).dump();
        replies.m_commandReads[WHAT_CONFIGURATION] = plausible(ns::PlayerFunctions {}).dump();
        replies.m_commandReads[WHAT_INSTALLED_PACKAGES]
            = plausible(ns::InstalledPackageVersions {}).dump();
        return replies;
    }();
    return table;
}

// Turns one list row into a stored reply text. Rows with the same command and sub-type share one
// entry, and the last one added stays.
void SimulatedReplies::addRow(
    const char* name, std::uint16_t what, std::uint8_t type, std::uint8_t action)
{
    if (action != ACTION_GET)
        return; // a write answers 0 with nothing
    const auto& records = plainReadRecords();
    const auto record = records.find(name);
    if (record != records.end()) {
        // The record is created and written out here once; later requests get the finished text.
        m_reads[{what, type}] = record->second().dump();
        return;
    }
    // A read that no reply record describes still names what it answered.
    m_reads[{what, type}]
        = nlohmann::json {{"operation", name}, {"currentTime", kCurrentTime}}.dump();
    // Keeps the names of the reads that got only this generic reply.
    m_readsWithoutRecord.insert(name);
}

void SimulatedReplies::addKeyedRead(const std::string& key, nlohmann::json reply)
{
    // A key that appears in more than one list keeps the reply added last.
    m_keyedReads[key] = std::move(reply);
}

// The exact pair of command and sub-type comes before the entry for the command alone. The result
// points into the table and is null when neither exists.
const std::string* SimulatedReplies::readBody(std::uint16_t what, std::uint8_t type) const
{
    const auto row = m_reads.find({what, type});
    if (row != m_reads.end())
        return &row->second;
    const auto command = m_commandReads.find(what);
    return command != m_commandReads.end() ? &command->second : nullptr;
}

// Null means that no list holds the key; the caller then treats the task like a write.
const nlohmann::json* SimulatedReplies::keyedReply(const std::string& key) const
{
    const auto reply = m_keyedReads.find(key);
    return reply != m_keyedReads.end() ? &reply->second : nullptr;
}

testsupport::SimAnswer SimulatedReplies::answer(
    const testsupport::SimFrame& request, const std::string& sn) const
{
    using testsupport::SimAnswer;
    // Comes first because keyed requests share one command and carry their actions in the tasks,
    // not in the frame.
    if (request.what == WHAT_KEYED_COMMAND)
        return keyedAnswer(request);
    // The log-in's reads count as reads by their command, even when the frame carries another
    // action. Without the second test they would be answered with an empty body, like a write.
    const bool read = request.requestAction() == ACTION_GET || m_commandReads.count(request.what);
    if (!read)
        return SimAnswer::reply(request, 0, std::string());
    if (const std::string* body = readBody(request.what, request.requestType()))
        return SimAnswer::reply(request, 0, *body);
    // A read no operation list holds.
    return SimAnswer::reply(request, 0, nlohmann::json {{"sn", sn}, {"what", request.what}}.dump());
}

// Answers the tasks in the order of the request. A request with one ACTION_GET task of a known key
// and orderId 7 gets that key's stored task back with orderId 7 and errorCode 0. A body that is
// not JSON, or has no taskArray, gets code 0 with an empty list.
testsupport::SimAnswer SimulatedReplies::keyedAnswer(const testsupport::SimFrame& request) const
{
    const nlohmann::json body = nlohmann::json::parse(request.payload, nullptr, false);
    // currentTime is there from the start, so the contains test below does not copy it from a
    // stored reply.
    nlohmann::json document = {{"currentTime", kCurrentTime}};
    nlohmann::json tasks = nlohmann::json::array();
    if (body.is_object() && body.contains("taskArray") && body["taskArray"].is_array())
        for (const nlohmann::json& task : body["taskArray"]) {
            // Entries that are not objects are dropped, so the answer can hold fewer tasks than
            // the request.
            if (!task.is_object())
                continue;
            const std::string type = task.value("type", "");
            // Kept as a JSON value, so it goes back in the type it came in; a task without one
            // gets -1.
            const nlohmann::json orderId = task.value("orderId", nlohmann::json(-1));
            const nlohmann::json* reply = keyedReply(type);
            // When several reads bring a member of the same name, the value of the first one
            // stays.
            if (task.value("action", 0) == ACTION_GET && reply) {
                // The reply record's own members beside the tasks come along.
                for (const auto& [member, value] : reply->items())
                    if (member != "taskArray" && !document.contains(member))
                        document[member] = value;
                // A copy, because the table is shared by all requests and only this answer may
                // carry the new order number.
                nlohmann::json answered = (*reply)["taskArray"][0];
                answered["orderId"] = orderId;
                tasks.push_back(std::move(answered));
            } else {
                // A write, or a read of a key no list holds: the task comes back done.
                tasks.push_back({{"type", type}, {"action", task.value("action", 0)},
                    {"orderId", orderId}, {"errorCode", 0}});
            }
        }
    // Put in last, after the copying loop has left out the stored replies' own taskArray.
    document["taskArray"] = std::move(tasks);
    return testsupport::SimAnswer::reply(request, 0, document.dump());
}
