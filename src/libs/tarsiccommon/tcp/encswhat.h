#pragma once

#include <cstdint>

// Terminal command numbers (the frame's command word). Modules add the commands they send here,
// so that every number is defined once.
enum EnCsWhat : std::uint16_t {
    WHAT_LOGIN = 0,
    HEART_BEAT = 3,
    WHAT_PICKER_RECEIVER = 36,
    WHAT_CONNECT = 119,
    WHAT_DISCONNECT = 120,
    WHAT_SEARCH_TERMINAL = 0x81,
    WHAT_KEYED_COMMAND = 0x99,
};

// Operation codes that the transport itself looks at in a reply.
enum EnCsAction : std::uint8_t {
    ACTION_ADD = 2,
    ACTION_REMOVE = 3,
};

// Frame types of the header's type word.
enum EnFrameType : std::uint16_t {
    FRAME_TYPE_REQUEST = 0x5251,
    FRAME_TYPE_HEARTBEAT = 0x504F,
    FRAME_TYPE_DISCOVERY = 0x8855,
};
