/*
 * Defines the time server operations by handing the same pair of stored list names to one macro
 * for every entry point.
 */
#include "verfitytime/verfitytime.h"

#include "moduleassist/moduleassist.h"

#include <utility>

namespace {

constexpr ModuleAssist::Lists kLists {
    TarsicFieldName::TIMING_SERVERS_CUMORA, TarsicFieldName::TIMING_SERVERS_CUSTOM};

} // namespace

// The third argument is the method declared in the header; the fourth differs from it except for
// addNetTimingInfoList.
TARSIC_SERVER_LIST_OPERATION(VerfityTime, kLists, addNetTimingInfo, addServerInfo)
TARSIC_SERVER_LIST_OPERATION(VerfityTime, kLists, addNetTimingInfoList, addNetTimingInfoList)
TARSIC_SERVER_LIST_OPERATION(VerfityTime, kLists, deleteNetTimingInfo, deleteServerInfo)
TARSIC_SERVER_LIST_OPERATION(VerfityTime, kLists, updateNetTimingInfo, updateServerInfo)
TARSIC_SERVER_LIST_OPERATION(VerfityTime, kLists, getNetTimingListInfo, getServerListInfo)
