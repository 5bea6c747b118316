#pragma once

#include "datamanager/idatamanager.h"
#include "records/search/searchrecords.h"
#include "tarsiccore_global.h"

#include <map>
#include <string>

// The terminal rows of the local store as the search and the log-in see them: what a search
// answer stores, and the terminal description built back from a row.
class TARSIC_EXPORT TerminalRecordStore {
public:
    // Stores the fields a search answer carries (product, size, rotation, alias, log-in flag,
    // ports, key, platform, privacy, address, logged-in accounts) in the terminal's row;
    // "rotation" is taken from the answer's own JSON when it holds a number there. With
    // keepSession (a terminal with a session) the stored address, the four ports and the
    // product name stay as they are.
    static void storeSearchAnswer(IDataManager& store, const ns::SearchResponseData& answer,
        const nlohmann::json& document, bool keepSession = false);

    // Adds what the store keeps beside a search answer: the firmware, package, product,
    // capability and mosaic texts, the screen-log fields, whether the host remembers a password
    // and the channel-0 login state. A stored text that cannot be read leaves its default.
    static void addStoredDetails(IDataManager& store, ns::SearchResponseData& record);

    // The terminal description of one stored row (column name -> text).
    static ns::SearchResponseData fromRow(const std::map<std::string, std::string>& row);
};
