/*
 * Builds a set of simulated terminals and supplies what they answer. The constructor first starts
 * the fleet, which answers discovery with a JSON payload made per index, then opens two TCP
 * simulators on each address the fleet gives. A request on either channel goes through one script:
 * log-in is answered here, the rest from the shared reply table. Failure leaves ok() false and the
 * reason in error().
 */
#include "simulatedterminals.h"

#include "samplerequests.h"
#include "tcp/encswhat.h"

#include <nlohmann/json.hpp>

namespace {

std::string discoveryPayload(int index)
{
    // Integer division gives each terminal its own size: index 0 reports 1920x1080, index 2
    // reports 640x360.
    return nlohmann::json {{"sn", SimulatedTerminals::serialNumber(index)},
        {"aliasName", SimulatedTerminals::aliasName(index)}, {"productName", "SIM-PLAYER"},
        {"width", 1920 / (index + 1)}, {"height", 1080 / (index + 1)}, {"logined", false},
        {"tcpPort", 16603}, {"syssetTcpPort", 16605}}
        .dump();
}

testsupport::SimAnswer answer(
    int index, const SimulatedReplies& replies, const testsupport::SimFrame& request)
{
    const std::string sn = SimulatedTerminals::serialNumber(index);
    if (request.what == WHAT_LOGIN)
        return testsupport::SimAnswer::reply(request, 0,
            nlohmann::json {{"sn", sn}, {"username", "admin"}, {"validation", true},
                {"validition", true}, {"logined", true}}
                .dump());
    return replies.answer(request, sn);
}

} // namespace

std::string SimulatedTerminals::serialNumber(int index)
{
    // The serial numbers of the API window's samples, so that a sample works as it stands;
    // terminals beyond them get numbers of their own.
    static const std::vector<std::string> samples = sampleSerialNumbers();
    if (index >= 0 && static_cast<std::size_t>(index) < samples.size())
        return samples[index];
    // The index itself is the offset, so with three samples the fourth terminal (index 3) is
    // SIM1003.
    return "SIM" + std::to_string(1000 + index);
}

int SimulatedTerminals::sampleTerminalCount()
{
    return static_cast<int>(sampleSerialNumbers().size());
}

std::string SimulatedTerminals::aliasName(int index)
{
    return u8"模拟屏幕 " + std::to_string(index + 1);
}

SimulatedTerminals::SimulatedTerminals(const testsupport::PeerNamespace& peer,
    const std::string& adapterName, const std::string& prefix, int count,
    const SimulatedReplies& replies)
{
    m_fleet = std::make_unique<testsupport::TerminalFleet>(
        peer, adapterName, prefix, count,
        [](int index, const std::string&) { return discoveryPayload(index); }, false);
    if (!m_fleet->ok()) {
        m_error = m_fleet->error();
        return;
    }
    try {
        for (int i = 0; i < count; ++i) {
            for (std::uint16_t port : {16603, 16605}) {
                testsupport::TerminalSimulator::Options options;
                options.address = m_fleet->address(i);
                options.port = port;
                options.netnsPath = peer.path();
                auto simulator = std::make_unique<testsupport::TerminalSimulator>(options);
                // The index is copied because the loop variable changes; the table is only
                // referenced, so it must stay alive while requests can arrive.
                simulator->setScript([i, &replies](const testsupport::SimFrame& request) {
                    return answer(i, replies, request);
                });
                // commandChannel() relies on this order: terminal 1 owns entries 2 (16603) and 3
                // (16605).
                m_simulators.push_back(std::move(simulator));
            }
        }
    } catch (const std::exception& e) {
        m_error = std::string("terminal simulator: ") + e.what();
        return;
    }
    m_ok = true;
}
