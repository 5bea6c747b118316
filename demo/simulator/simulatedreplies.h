#pragma once

#include "terminalsimulator.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

// What the demo's simulated terminals answer, operation by operation: a read gets a body of its
// reply record with plausible values, a write gets code 0. The rows come from the SDK's
// operation lists (command, sub-type, action; keyed reads with their reply records); the reply
// records of the plain reads, which the lists do not name, are paired with their rows here.
class SimulatedReplies {
public:
    // The table of every operation list of the SDK.
    static const SimulatedReplies& demo();

    // The answer of terminal sn to one request (log-in excepted: the terminals answer it).
    testsupport::SimAnswer answer(
        const testsupport::SimFrame& request, const std::string& sn) const;

    // The body a plain read (command, sub-type) answers, or null when the table has no read.
    const std::string* readBody(std::uint16_t what, std::uint8_t type) const;
    // The reply document of a keyed read (its first task's "orderId" follows the request), or
    // null.
    const nlohmann::json* keyedReply(const std::string& key) const;
    // The number of plain reads and keyed reads.
    std::size_t readCount() const { return m_reads.size(); }
    std::size_t keyedReadCount() const { return m_keyedReads.size(); }
    // The plain reads that answer a body naming the operation, as no reply record describes
    // what the terminal answers them.
    const std::set<std::string>& readsWithoutRecord() const { return m_readsWithoutRecord; }

    // Rows of the table, as the operation lists give them.
    void addRow(const char* name, std::uint16_t what, std::uint8_t type, std::uint8_t action);
    void addKeyedRead(const std::string& key, nlohmann::json reply);

private:
    SimulatedReplies() = default;
    testsupport::SimAnswer keyedAnswer(const testsupport::SimFrame& request) const;

    // (command, sub-type) of a read: its body.
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::string> m_reads;
    // Commands that some read of the SDK sends with any sub-type (the log-in reads).
    std::map<std::uint16_t, std::string> m_commandReads;
    std::map<std::string, nlohmann::json> m_keyedReads;
    std::set<std::string> m_readsWithoutRecord;
};
