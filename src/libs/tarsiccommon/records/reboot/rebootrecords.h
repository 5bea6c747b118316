#pragma once

// Reboot tasks: the task itself (kind, caller's source, how it is carried out, reason and
// timed conditions), the host's requests that carry it, and the reason of an immediate reboot.

#include "records/common/commonrecords.h"
#include "records/engine/recorddecl.h"
#include "records/placement/placementrecords.h"

#include <string>
#include <vector>

namespace ns {

// A reboot task. Every key is optional on reading.
struct RebootInfo {
    std::string type;
    Source source;
    std::string executionType;
    std::string reason;
    std::vector<Condition> conditions;
};
NS_DECLARE_JSON(RebootInfo);

// A terminal and its reboot task under "rebootInfo".
struct RebootData {
    std::string sn;
    RebootInfo rebootInfo;
};
NS_DECLARE_JSON(RebootData);

// The host's timed-reboot request: the terminal and its reboot task under "taskInfo".
struct RebootTaskData {
    std::string sn;
    RebootInfo taskInfo;
};
NS_DECLARE_JSON(RebootTaskData);

// The reason of an immediate reboot.
struct ImmediatelyRebootTaskArrayData {
    std::string reason;
};
NS_DECLARE_JSON(ImmediatelyRebootTaskArrayData);

} // namespace ns
