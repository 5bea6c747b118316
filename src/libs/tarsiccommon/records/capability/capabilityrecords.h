#pragma once

#include "records/engine/recorddecl.h"

// The capability document a terminal replies with: "config_info" holds the top-level feature
// flags and one object of flags per feature area. Every flag starts false. A reader takes each
// flag the terminal leaves out from the default capability document (its section of the same
// name), and leaves the flag as it is where that document has no value either.

namespace ns {

struct Brightness {
    bool Validity = false;
    bool CompleteCron = false;
    bool FloatValue = false;
};
NS_DECLARE_JSON(Brightness);

// Network features ("Network" on the wire).
struct NetWork {
    bool IsSupport = false;
    bool Wifi = false;
    bool Wired = false;
    bool AP = false;
    bool Mobile = false;
    bool IsSupportNetWorkCheck = false;
    bool IsSupportMultiDns = false;
    bool WiFiApSwitch = false;
    bool Apn = false;
    bool AirPlane = false;
    bool NetStateFor4G = false;
    bool Restart4GModule = false;
    bool WorkStateFor4G = false;
    bool Log4G = false;
    bool IsSupportSimModeSwitch = false;
    bool IsSupportGetModuleInfo = false;
    bool IsSupportModuleVersionUpdate = false;
};
NS_DECLARE_JSON(NetWork);

struct Input {
    bool IsSupport = false;
    bool Hdmi = false;
};
NS_DECLARE_JSON(Input);

struct Output {
    bool IsSupport = false;
    bool HdmiToLvds = false;
};
NS_DECLARE_JSON(Output);

struct VideoSource {
    bool IsSupport = false;
    bool Hdmi = false;
    Input input;
    Output output;
};
NS_DECLARE_JSON(VideoSource);

struct RadioFrequencyManage {
    bool IsSupport = false;
    bool IsSupportLoraInfo = false;
    bool IsSupportProduct = false;
};
NS_DECLARE_JSON(RadioFrequencyManage);

struct Upgrade {
    bool IsSupportCheckValid = false;
};
NS_DECLARE_JSON(Upgrade);

struct SourceOutMode {
    bool IsSupportChangeSourceOutMode = false;
};
NS_DECLARE_JSON(SourceOutMode);

struct ZipRunningLog {
    bool IsSupportZipRunningLogInfo = false;
};
NS_DECLARE_JSON(ZipRunningLog);

struct ReceiveCard {
    bool IsSupport = false;
    bool Config = false;
    bool Temperature = false;
};
NS_DECLARE_JSON(ReceiveCard);

struct ScreenConfig {
    bool IsSupport = false;
    bool Config = false;
    bool ScreenJoint = false;
    bool IsSupportProduct = false;
};
NS_DECLARE_JSON(ScreenConfig);

struct Monitoring {
    bool IsSupport = false;
    bool ClearMedia = false;
    bool Memory = false;
    bool CPU = false;
    bool AmbientBrightness = false;
};
NS_DECLARE_JSON(Monitoring);

struct TimeControl {
    bool IsSupport = false;
    bool Manual = false;
    bool NTP = false;
    bool Lora = false;
};
NS_DECLARE_JSON(TimeControl);

struct Resolution {
    bool IsSupport = false;
    bool CustomResolution = false;
};
NS_DECLARE_JSON(Resolution);

struct SensorBoard {
    bool IsSupport = false;
    bool SensorInfo = false;
    bool IsSupportProduct = false;
};
NS_DECLARE_JSON(SensorBoard);

struct Rotation {
    bool IsSupport = false;
    bool IsSupportProduct = false;
};
NS_DECLARE_JSON(Rotation);

struct PlayManager {
    bool IsSupport = false;
    bool ProgramListManager = false;
};
NS_DECLARE_JSON(PlayManager);

struct InfraredDetector {
    bool IsSupport = false;
    bool IsSupportProduct = false;
};
NS_DECLARE_JSON(InfraredDetector);

// The feature flags of one terminal. Members of a section carry the section's wire name
// ("Brightness", "Network", ...) in lower camel case.
struct config_info {
    bool REBOOT = false;
    bool SCREENPOWER = false;
    bool SYNC_PLAY = false;
    bool SPOTS = false;
    bool VIDEO_SOURCE_SWITCH = false;
    bool UPDATE = false;
    bool SCREENSHOT = false;
    bool TIMEZONE = false;
    bool POWER = false;
    bool VOICE = false;
    bool LIGHT = false;
    bool UPDATEOS = false;
    bool WIFI = false;
    bool CARE = false;
    bool CUMORA = false;
    bool PLAYLOG = false;
    bool COLORTEMPERATURE = false;
    bool INDICATORLIGHT = false;
    bool NEXUSFONT = false;
    bool NEWPROTOCOL = false;
    bool RELAYPOWER = false;
    bool RELAYPOWERCONFIG = false;
    bool RESET = false;
    bool FIXEDPOINT = false;
    bool TERMINALINFO = false;
    bool CustomResolution = false;
    Brightness brightness;
    NetWork network;
    VideoSource videoSource;
    RadioFrequencyManage radioFrequencyManage;
    Upgrade upgrade;
    SourceOutMode sourceOutMode;
    ZipRunningLog zipRunningLog;
    ReceiveCard receiveCard;
    ScreenConfig screenConfig;
    Monitoring monitoring;
    TimeControl timeControl;
    Resolution resolution;
    SensorBoard sensorBoard;
    Rotation rotation;
    PlayManager playManager;
    InfraredDetector infraredDetector;
};
NS_DECLARE_JSON(config_info);

} // namespace ns
