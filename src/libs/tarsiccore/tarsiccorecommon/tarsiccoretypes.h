#pragma once

#include "requester/itarsicrequester.h"

#include <cstdint>
#include <functional>
#include <string>

// The body of one module operation: parses the host's JSON, builds the request record, calls
// the requester and answers through the callback it is given.
using RequestHandler = std::function<void(const std::string& data, ResultCallback callback)>;

// The kind of initialisation call, stored as the source of requests.
enum EnumType : std::int32_t {
    ENUM_TYPE_SDK = 0, // zlInit, zlInitW, init
    ENUM_TYPE_PLENTA = 1, // zlInitPlenta, initTarsicCore
};

// The platform kind stored with the source; start-up stores 2.
enum EnumPlatFormType : std::int32_t {
    PLATFORM_TYPE_SDK = 2,
};

// The login state of one terminal channel. Only the log-in module writes it.
enum TerminalState : std::int32_t {
    NotConnected = 0, // opening, closed or lost
    IsConnectedButUnLogined = 1, // the log-in command answered an error
    LoginedByOther = 2, // another client holds the terminal
    LoginedBySelf = 3, // the only state in which ordinary commands are sent
    PasswordError = 4,
    PasswordChanged = 6, // channel 0 after this client changed the password; 5 is not used
};
