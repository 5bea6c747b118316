#include "simulatedterminals.h"

#include "tcp/encswhat.h"

#include <nlohmann/json.hpp>

namespace {

std::string discoveryPayload(int index)
{
    return nlohmann::json {{"sn", SimulatedTerminals::serialNumber(index)},
        {"aliasName", SimulatedTerminals::aliasName(index)}, {"productName", "SIM-PLAYER"},
        {"width", 1920 / (index + 1)}, {"height", 1080 / (index + 1)}, {"logined", false},
        {"tcpPort", 16603}, {"syssetTcpPort", 16605}}
        .dump();
}

testsupport::SimAnswer answer(int index, const testsupport::SimFrame& request)
{
    using testsupport::SimAnswer;
    const std::string sn = SimulatedTerminals::serialNumber(index);
    if (request.what == WHAT_LOGIN)
        return SimAnswer::reply(request, 0,
            nlohmann::json {{"sn", sn}, {"username", "admin"}, {"validation", true},
                {"validition", true}, {"logined", true}}
                .dump());
    if (request.what == WHAT_FIRMWARE_INFO)
        return SimAnswer::reply(request, 0,
            R"({"mainVersion":"1.4.2","model":"SIM","productName":"SIM-PLAYER","fpga":"1.0"})");
    if (request.what == WHAT_KEYED_COMMAND) {
        // The keyed command: every task of the request comes back done, with a small value.
        const nlohmann::json body = nlohmann::json::parse(request.payload, nullptr, false);
        nlohmann::json tasks = nlohmann::json::array();
        if (body.is_object() && body.contains("taskArray") && body["taskArray"].is_array())
            for (const nlohmann::json& task : body["taskArray"])
                if (task.is_object())
                    tasks.push_back({{"type", task.value("type", "")},
                        {"action", task.value("action", 0)}, {"orderId", task.value("orderId", -1)},
                        {"errorCode", 0}, {"data", {{"ratio", 0.5}}}});
        return SimAnswer::reply(request, 0, nlohmann::json {{"taskArray", tasks}}.dump());
    }
    return SimAnswer::reply(request, 0,
        nlohmann::json {{"sn", sn}, {"what", request.what}, {"answeredBy", "simulated terminal"},
            {"ratio", 0.5}}
            .dump());
}

} // namespace

std::string SimulatedTerminals::serialNumber(int index)
{
    return "SIM" + std::to_string(1000 + index);
}

std::string SimulatedTerminals::aliasName(int index)
{
    return u8"模拟屏幕 " + std::to_string(index + 1);
}

SimulatedTerminals::SimulatedTerminals(const testsupport::PeerNamespace& peer,
    const std::string& adapterName, const std::string& prefix, int count)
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
                simulator->setScript(
                    [i](const testsupport::SimFrame& request) { return answer(i, request); });
                m_simulators.push_back(std::move(simulator));
            }
        }
    } catch (const std::exception& e) {
        m_error = std::string("terminal simulator: ") + e.what();
        return;
    }
    m_ok = true;
}
