#pragma once

// Data collection on a terminal: the requests that add and remove collectors, and the status
// collector's requests that start and finish a collection.

#include "records/engine/recorddecl.h"
#include "records/picker/pickerrecords.h"

#include <string>
#include <vector>

namespace ns {

// The collectors to add. "pickers" is read from picker objects or from the JSON texts of them
// and appended to; it is always written as objects.
struct CollectorInfo {
    std::vector<Picker> pickers;
};
NS_DECLARE_JSON(CollectorInfo);

// The host's request that adds collectors.
struct CollectorRequest {
    std::string sn;
    CollectorInfo info;
};
NS_DECLARE_JSON(CollectorRequest);

// The collector kinds to remove ("CPU_USAGE", ...).
struct DeleteCollectorData {
    std::vector<std::string> type;
};
NS_DECLARE_JSON(DeleteCollectorData);

// The host's request that removes collectors.
struct DeleteCollectorRequest {
    std::string sn;
    DeleteCollectorData info;
};
NS_DECLARE_JSON(DeleteCollectorRequest);

// The host's request that finishes one kind of collection.
struct FinishPickRawRequest {
    std::string sn;
    std::string type;
};
NS_DECLARE_JSON(FinishPickRawRequest);

// What the terminal receives to finish collections: a list of kinds.
struct FinishPickRequest {
    std::vector<std::string> type;
};
NS_DECLARE_JSON(FinishPickRequest);

// The host's request that starts the available-memory collection.
struct GetMemoryRawRequest {
    std::string sn;
};
NS_DECLARE_JSON(GetMemoryRawRequest);

} // namespace ns
