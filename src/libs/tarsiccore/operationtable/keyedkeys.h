#pragma once

// The task types ("keys") of the keyed settings command 153, each defined once. The operation
// rows and the tests name them from here.

namespace keyedkey {

// Network.
inline constexpr char WIFI_AP_STATION_SWITCH[] = "WIFI_AP_STATION_SWITCH";
inline constexpr char GET_MODULE_INFO[] = "GET_MODULE_INFO";
inline constexpr char NETWORK_CHECK[] = "NETWORK_CHECK";
inline constexpr char VPN[] = "VPN";

// Display.
inline constexpr char DISPLAY_INFO[] = "DISPLAY_INFO";
inline constexpr char ROTATION[] = "ROTATION";
inline constexpr char SCREEN_SHOT[] = "SCREEN_SHOT";
inline constexpr char TIME_AND_ZONE[] = "TIME_AND_ZONE";
inline constexpr char NTP_CONFIG[] = "NTP_CONFIG";
inline constexpr char LORA_SYNC[] = "LORA_SYNC";
inline constexpr char CLEAR_MEDIA[] = "CLEAR_MEDIA";
inline constexpr char REBOOT_POLICY[] = "REBOOT_POLICY";
inline constexpr char MANUAL_BRIGHTNESS[] = "MANUAL_BRIGHTNESS";
inline constexpr char POLICY_BRIGHTNESS[] = "POLICY_BRIGHTNESS";
inline constexpr char VIDEO_SOURCE_SWITCH_MANUAL[] = "VIDEO_SOURCE_SWITCH_MANUAL";
inline constexpr char VIDEO_SOURCE_SWITCH_POLICY[] = "VIDEO_SOURCE_SWITCH_POLICY";
inline constexpr char MANUAL_VOLUME[] = "MANUAL_VOLUME";
inline constexpr char POLICY_VOLUME[] = "POLICY_VOLUME";

// Power, screen power and sensors.
inline constexpr char POLICY_FUNCTIONPOWER[] = "POLICY_FUNCTIONPOWER";
inline constexpr char STATUS_FUNCTIONPOWER[] = "STATUS_FUNCTIONPOWER";
inline constexpr char MANUAL_FUNCTIONPOWER[] = "MANUAL_FUNCTIONPOWER";
inline constexpr char MODE_POWER[] = "MODE_POWER";
inline constexpr char POLICY_RELAYPOWER[] = "POLICY_RELAYPOWER";
inline constexpr char STATUS_RELAYPOWER[] = "STATUS_RELAYPOWER";
inline constexpr char MANUAL_RELAYPOWER[] = "MANUAL_RELAYPOWER";
inline constexpr char STATUS_SOLIDPOWER[] = "STATUS_SOLIDPOWER";
inline constexpr char SCREEN_POWER_MANUAL[] = "SCREEN_POWER_MANUAL";
inline constexpr char SCREEN_POWER_POLICY[] = "SCREEN_POWER_POLICY";
inline constexpr char SUPPORT_SENSOR_INFO[] = "SUPPORT_SENSOR_INFO";

// Keys that no terminal documentation gives: chosen here, not confirmed against a terminal
// (README, "Keyed-command keys"). A setting whose read key is known is written under the same
// key; the others have new names in the style of the known ones.
inline constexpr char SET_TIMING_REBOOT[] = "REBOOT_POLICY";
inline constexpr char REBOOT_IMMEDIATELY[] = "REBOOT_IMMEDIATELY";
inline constexpr char POLICY_SOURCE_OUT_MODE[] = "POLICY_SOURCE_OUT_MODE";
inline constexpr char SYNC_PLAY[] = "SYNC_PLAY";
inline constexpr char AUDIO_PLAY_REAL_TIME[] = "AUDIO_PLAY_REAL_TIME";
inline constexpr char AUDIO_PLAY_POLICY[] = "AUDIO_PLAY_POLICY";
inline constexpr char POLICY_SOLIDPOWER[] = "POLICY_SOLIDPOWER";
inline constexpr char EXIST_SOLIDPOWER[] = "EXIST_SOLIDPOWER";
inline constexpr char MANUAL_SOLIDPOWER[] = "MANUAL_SOLIDPOWER";
inline constexpr char SET_SOLIDPOWER_STATUS[] = "STATUS_SOLIDPOWER";
inline constexpr char SET_TIMING_VOLUME[] = "POLICY_VOLUME";

} // namespace keyedkey
