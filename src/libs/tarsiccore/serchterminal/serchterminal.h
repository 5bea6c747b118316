#pragma once

#include "datamanager/idatamanager.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"
#include "taskqueue/taskqueue.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class UdpHelper;

// The terminal search of the core: two discovery helpers, channel 0 on local port 16600 (to
// terminal port 16601) and channel 1 on local port 16610 (to terminal port 16611), each with one
// socket per network adapter. Every answer is read as a terminal description, its fields are
// stored and it is reported with code 0; a search never signals an end. Answers count only
// within the answer window after a search (UdpHelper), and an answer for a terminal with a
// session (logged in on either channel) leaves its stored address and ports as they are.
//
// Answers are taken off the receive threads at once and handled in arrival order on a worker
// of this object, so that a burst of answers never waits in a full socket buffer and a host
// callback may start another search. The destructor stops the receive threads first, then the
// worker; answers still queued are dropped.
class TARSIC_EXPORT SerchTerminal {
public:
    struct Ports {
        int channel0Local = 16600;
        int channel0Terminal = 16601;
        int channel1Local = 16610;
        int channel1Terminal = 16611;
    };

    // Stores through the process's DataManager.
    SerchTerminal();
    SerchTerminal(IDataManager& dataManager, Ports ports);
    ~SerchTerminal();
    SerchTerminal(const SerchTerminal&) = delete;
    SerchTerminal& operator=(const SerchTerminal&) = delete;

    // Sends the discovery datagram to ip (a broadcast when "255.255.255.255") from every adapter
    // of both channels. Answers: (0, terminal JSON) each; (ERR_JSON_EXCEPTION, the reader's text)
    // for an answer that is no terminal description; (ERR_SN_IS_ILLEGAL, its text) for one without
    // a serial number; (ERR_NO_SOURCE_ADDRESS) for one without a sender address; at once
    // (ERR_UDP_ADDRINUSE, its text) for each channel whose port is in use; (ERR_COMMON, text) when
    // sending threw. The bool and the port are not used.
    void serchTerminal(ResultCallback callback, bool unused, const char* ip, unsigned int port);
    void serchAppointIp(ResultCallback callback, bool unused, const char* ip, unsigned int port);
    // Every address from start to end, when both are dotted IPv4 addresses of one /24 network
    // and the start's last number is not above the end's; otherwise nothing is sent and nothing
    // is called back.
    void serchAppointRangeIp(
        ResultCallback callback, const char* start, const char* end, unsigned int port);
    // (0, JSON array of the stored terminals), on the calling thread.
    void findAllTerminalsFromDb(ResultCallback callback);

    // How many answers wait for the worker (for tests and benchmarks).
    std::size_t queuedAnswers() const;

    // Ends the receive threads and lets go of the ports, so that a new search object can bind
    // them while this one's worker may still be in a host answer; searches sent afterwards send
    // nothing. The destructor does it first.
    void closeSockets();

private:
    void handleAnswer(
        const ResultCallback& callback, const std::string& data, const std::string& ip) const;

    IDataManager& m_dataManager;
    Ports m_ports;
    // Declared before the helpers: destroyed after them, once no receive thread can post.
    std::shared_ptr<TaskQueue> m_worker;
    std::mutex m_udpMutex; // guards the map, not the helpers' use
    std::map<int, std::shared_ptr<UdpHelper>> m_udpHelpers;
};
