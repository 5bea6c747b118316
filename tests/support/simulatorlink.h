#pragma once

// The link of a core test to terminal simulators on loopback: a requester whose transport finds
// every terminal at 127.0.0.1 on the simulators' ports, and the log-in a feature module needs
// before it sends anything (the channel open, the terminal marked logged in by this host).
// Header only: it uses the SDK's libraries, which the test programs link and this support
// library does not.
//
//   m_requester = testsupport::loopbackRequester(m_sim.port());
//   ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*m_requester, m_sn));

#include "callbackrecorder.h"

#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tarsicrequester/tarsicrequester.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

// Every terminal at 127.0.0.1 on the command port and the sysset port (0: none); no heartbeat
// within a test, a 2 s connection time-out.
inline TcpHelperOptions loopbackOptions(std::uint16_t commandPort, std::uint16_t syssetPort = 0)
{
    TcpHelperOptions options;
    options.heartbeatInterval = std::chrono::hours(1);
    options.connectTimeoutMs = 2000;
    options.lookup = [commandPort, syssetPort](const std::string&) {
        StoredTerminal t;
        t.ip = "127.0.0.1";
        t.tcpPort = commandPort;
        t.syssetTcpPort = syssetPort;
        return t;
    };
    return options;
}

inline std::unique_ptr<TarsicRequester> loopbackRequester(
    std::uint16_t commandPort, std::uint16_t syssetPort = 0)
{
    return std::make_unique<TarsicRequester>(
        std::make_unique<TcpHelper>(loopbackOptions(commandPort, syssetPort)));
}

// Opens the channel to sn (the connection answer is 65297) and marks it logged in by this host.
inline void logInAt(
    TarsicRequester& requester, const std::string& sn, EnTerminalTcpMode mode = TCP_MODE_COMMAND)
{
    TarsicRequestData connect(WHAT_CONNECT, sn, "");
    connect.tcpMode = mode;
    CallbackRecorder answer;
    requester.request(connect, answer.callback());
    ASSERT_TRUE(answer.waitFor(1, std::chrono::seconds(3)));
    ASSERT_EQ(answer.at(0).code, 65297);
    TarsicCoreCommon::setTerminalStates(sn, mode, LoginedBySelf);
}

} // namespace testsupport
