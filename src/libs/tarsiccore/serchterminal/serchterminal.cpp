#include "serchterminal/serchterminal.h"

#include "datamanager/datamanager.h"
#include "errortext/errortext.h"
#include "logmask/logtext.h"
#include "requester/requestguard.h"
#include "serchterminal/terminalrecordstore.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "udp/udphelper.h"
#include "utf8text/utf8text.h"

#include <arpa/inet.h>

#include <array>
#include <optional>

namespace {

// A dotted IPv4 text as its four numbers; nothing for any other text.
std::optional<std::array<unsigned, 4>> dottedAddress(const char* text)
{
    in_addr address {};
    if (!text || ::inet_pton(AF_INET, text, &address) != 1)
        return std::nullopt;
    const std::uint32_t host = ntohl(address.s_addr);
    return std::array<unsigned, 4> {
        host >> 24, (host >> 16) & 0xFFu, (host >> 8) & 0xFFu, host & 0xFFu};
}

// A terminal this client is logged in to on either channel.
bool hasSession(const std::string& sn)
{
    const TarsicCoreCommon::TerminalStates states = TarsicCoreCommon::copyTerminalStates();
    const auto terminal = states.find(sn);
    if (terminal == states.end())
        return false;
    for (const auto& [mode, state] : terminal->second) {
        if (state == LoginedBySelf)
            return true;
    }
    return false;
}

} // namespace

SerchTerminal::SerchTerminal()
    : SerchTerminal(DataManager::getInstance(), Ports {})
{
}

SerchTerminal::SerchTerminal(IDataManager& dataManager, Ports ports)
    : m_dataManager(dataManager)
    , m_ports(ports)
    , m_worker(std::make_shared<TaskQueue>("tarsic-search"))
{
    auto channel1 = std::make_shared<UdpHelper>();
    channel1->init(m_ports.channel1Local);
    m_udpHelpers[1] = std::move(channel1);
    auto channel0 = std::make_shared<UdpHelper>();
    channel0->init(m_ports.channel0Local);
    m_udpHelpers[0] = std::move(channel0);
}

SerchTerminal::~SerchTerminal()
{
    // Receive threads first: once they are gone nothing posts to the worker any more. Destroyed
    // inside an answer of its worker, the worker is let go (the answer touches the object no
    // more once the host has it).
    closeSockets();
    m_worker->stop();
}

void SerchTerminal::closeSockets()
{
    std::map<int, std::shared_ptr<UdpHelper>> helpers;
    {
        std::lock_guard<std::mutex> lock(m_udpMutex);
        helpers.swap(m_udpHelpers);
    }
    // Closed, not only let go: a search under way on another thread holds its own copies, and
    // the successor made by zlInit binds the same ports at once.
    for (const auto& [key, helper] : helpers)
        helper->close();
}

void SerchTerminal::serchTerminal(
    ResultCallback callback, bool /*unused*/, const char* ip, unsigned int /*port*/)
{
    if (!callback) {
        TLOG_ERROR("SerchTerminal::serchTerminal callback is null");
        return;
    }
    try {
        // The receive threads only queue the answer; the worker reads, stores and reports it.
        std::weak_ptr<TaskQueue> worker = m_worker;
        const SerchTerminal* self = this;
        SearchResultCallback onAnswer
            = [worker, self, callback](std::string data, std::string from) {
                  if (auto queue = worker.lock()) {
                      queue->post([self, callback, data = std::move(data), from = std::move(from)] {
                          self->handleAnswer(callback, data, from);
                      });
                  }
              };
        std::map<int, std::shared_ptr<UdpHelper>> helpers;
        {
            std::lock_guard<std::mutex> lock(m_udpMutex);
            helpers = m_udpHelpers;
        }
        for (const auto& [key, helper] : helpers) {
            const unsigned int terminalPort
                = key == 1 ? m_ports.channel1Terminal : m_ports.channel0Terminal;
            if (helper->serchTerminal(ip, terminalPort, onAnswer) == PORT_ADDRINUSE) {
                const std::string& text = descriptionWithError(ERR_UDP_ADDRINUSE);
                TLOG_ERROR("SerchTerminal::serchTerminal ERR_UDP_ADDRINUSE result:{}", text);
                RequestGuard::call(callback, ERR_UDP_ADDRINUSE, text.c_str());
            }
        }
    } catch (const std::exception& e) {
        TLOG_ERROR("serchTerminal exception:{}, ", LogText::thrown(e.what()));
        RequestGuard::call(callback, ERR_COMMON, Utf8Text::wellFormed(e.what()).c_str());
    }
}

void SerchTerminal::serchAppointIp(
    ResultCallback callback, bool unused, const char* ip, unsigned int port)
{
    serchTerminal(std::move(callback), unused, ip, port);
}

void SerchTerminal::serchAppointRangeIp(
    ResultCallback callback, const char* start, const char* end, unsigned int port)
{
    const auto first = dottedAddress(start);
    const auto last = dottedAddress(end);
    if (!first || !last || (*first)[0] != (*last)[0] || (*first)[1] != (*last)[1]
        || (*first)[2] != (*last)[2] || (*first)[3] > (*last)[3]) {
        // The host's texts go to the log only, masked and escaped (never to Qt's output).
        TLOG_DEBUG("SerchTerminal::serchAppointRangeIp not one /24 range: {} - {}",
            LogText::maskedNetwork(start ? start : ""), LogText::maskedNetwork(end ? end : ""));
        return;
    }
    for (unsigned last4 = (*first)[3]; last4 <= (*last)[3]; ++last4) {
        const std::string address = std::to_string((*first)[0]) + "." + std::to_string((*first)[1])
            + "." + std::to_string((*first)[2]) + "." + std::to_string(last4);
        serchAppointIp(callback, true, address.c_str(), port);
    }
}

void SerchTerminal::findAllTerminalsFromDb(ResultCallback callback)
{
    if (!callback) {
        TLOG_ERROR("SerchTerminal::findAllTerminalsFromDb callback is null");
        return;
    }
    RequestGuard::guard(
        [&] {
            nlohmann::json list = nlohmann::json::array();
            for (const auto& row : m_dataManager.getAllDataFromSNTable()) {
                nlohmann::json entry;
                ns::to_json(entry, TerminalRecordStore::fromRow(row));
                list.push_back(std::move(entry));
            }
            const std::string text
                = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            callback(0, text.c_str());
        },
        callback, "");
}

std::size_t SerchTerminal::queuedAnswers() const
{
    return m_worker->pending();
}

void SerchTerminal::handleAnswer(
    const ResultCallback& callback, const std::string& data, const std::string& ip) const
{
    if (ip.empty()) {
        TLOG_WARN("SerchTerminal answer without a source address");
        RequestGuard::call(
            callback, ERR_NO_SOURCE_ADDRESS, descriptionWithError(ERR_NO_SOURCE_ADDRESS).c_str());
        return;
    }
    ns::SearchResponseData record;
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(data);
        ns::from_json(document, record);
    } catch (const nlohmann::json::exception& e) {
        // Nothing is stored from an answer that is no terminal description.
        TLOG_WARN("SerchTerminal answer from {} is no terminal description: {}", ip,
            LogText::parseError(e.what()));
        RequestGuard::call(callback, ERR_JSON_EXCEPTION, Utf8Text::wellFormed(e.what()).c_str());
        return;
    }
    if (record.sn.empty()) {
        TLOG_WARN("SerchTerminal answer from {} has no serial number", ip);
        RequestGuard::call(
            callback, ERR_SN_IS_ILLEGAL, descriptionWithError(ERR_SN_IS_ILLEGAL).c_str());
        return;
    }
    // The address the answer came from is the one the SDK reaches the terminal at, unless it
    // has a session: anyone on the LAN can send an answer, and the session's transfers must
    // keep going to the terminal it was opened with, as the product it was opened with.
    record.ip = ip;
    const bool keepSession = hasSession(record.sn);
    if (keepSession) {
        TLOG_WARN("SerchTerminal answer from {} does not change the stored address, ports or "
                  "product name of a terminal with a session",
            ip);
    }
    std::string text;
    RequestGuard::guard(
        [&] {
            TerminalRecordStore::storeSearchAnswer(m_dataManager, record, document, keepSession);
            TerminalRecordStore::addStoredDetails(m_dataManager, record);
            nlohmann::json reply;
            ns::to_json(reply, record);
            text = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        },
        callback, "");
    if (!text.empty())
        RequestGuard::call(callback, 0, text.c_str());
}
