#pragma once

#include <cstdint>

// Terminal command numbers (the frame's command word). Modules add the commands they send here,
// so that every number is defined once.
enum EnCsWhat : std::uint16_t {
    WHAT_LOGIN = 0,
    HEART_BEAT = 3,
    WHAT_TIME_AND_ZONE = 16, // time, time zone and daylight saving
    WHAT_HOTSPOT = 17, // the terminal's own Wi-Fi hotspot
    WHAT_CHANGE_PASSWORD = 18,
    WHAT_WIFI = 19,
    WHAT_USER_INFO = 21,
    WHAT_ADVANCED_SETTINGS = 22, // resolution, HDMI, OTG, reboot, sync play, media, VPN
    WHAT_SCREENSHOT = 23,
    WHAT_SCREEN_BRIGHTNESS = 24,
    WHAT_COLOR_TEMPERATURE = 25,
    WHAT_ENVIRONMENT_BRIGHTNESS = 26,
    WHAT_SCREEN_ATTRIBUTE = 27,
    WHAT_SCREEN_UNIT_TEMPERATURE = 29,
    WHAT_SCREEN_POWER = 31,
    WHAT_BIND_PLAYER = 32,
    WHAT_DEVICE_MONITOR = 33, // CPU, memory, storage, cards; sub-type 5 the remote-care service
    WHAT_ETHERNET = 34,
    WHAT_MOBILE_NETWORK = 35,
    WHAT_PICKER_RECEIVER = 36,
    WHAT_VOLUME = 38,
    WHAT_VIDEO_SOURCE = 39,
    WHAT_POWER_SWITCH = 66,
    WHAT_NET_TIMING = 50, // NTP and LoRa timing of firmware below 1.4.1
    WHAT_LORA = 70,
    WHAT_SPLICE = 73,
    WHAT_RUNNING_LOG = 89, // where the terminal keeps its running log
    WHAT_CONNECT = 119,
    WHAT_DISCONNECT = 120,
    WHAT_SEARCH_TERMINAL = 0x81,
    WHAT_KEYED_COMMAND = 0x99,
    // The four reads that follow a log-in. No terminal documentation gives their numbers: these
    // are free values chosen here, not confirmed against a terminal (see README).
    WHAT_FIRMWARE_INFO = 0xA0,
    WHAT_PRODUCT_INFO = 0xA1,
    WHAT_CONFIGURATION = 0xA2,
    WHAT_INSTALLED_PACKAGES = 0xA3,
    // Updates, play lists, apps and services.
    WHAT_APPS = 4, // installed and running apps (second channel)
    WHAT_UPDATE = 12, // verify an update package (19), install a package or an app (8)
    WHAT_PLAY_LIST = 30,
    WHAT_FONT = 51, // the terminal's fonts: upload folder, list, removal, installation
    WHAT_PLAY_LOG = 53, // where the terminal keeps its play log
    WHAT_SERVICES = 0x63, // the terminal's services (second channel)
};

// Operation codes of a request (the transport itself looks at 2 and 3 in a reply); commands
// with codes of their own give them as numbers.
enum EnCsAction : std::uint8_t {
    ACTION_ADD = 2,
    ACTION_REMOVE = 3,
    ACTION_SET = 4,
    ACTION_GET = 5,
};

// Frame types of the header's type word.
enum EnFrameType : std::uint16_t {
    FRAME_TYPE_REQUEST = 0x5251,
    FRAME_TYPE_HEARTBEAT = 0x504F,
    FRAME_TYPE_DISCOVERY = 0x8855,
};
