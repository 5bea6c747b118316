/*
 * Forwards node-server edits and reads to ModuleAssist on this module's own pair of stored lists,
 * which keeps them apart from the time servers'.
 */
#include "nodeserverlist/nodeserverlist.h"

#include "moduleassist/moduleassist.h"

#include <utility>

namespace {

// Filled by position, the cloud's list first and the custom one second; swapped, edits would go to
// the cloud's list.
constexpr ModuleAssist::Lists kLists {
    TarsicFieldName::NODE_SERVERS_CUMORA, TarsicFieldName::NODE_SERVERS_CUSTOM};

} // namespace

TARSIC_SERVER_LIST_OPERATION(NodeServerList, kLists, addNodeServerList, addServerInfo)
TARSIC_SERVER_LIST_OPERATION(NodeServerList, kLists, addNodeServerInfoList, addNetTimingInfoList)
TARSIC_SERVER_LIST_OPERATION(NodeServerList, kLists, deleteNodeServerList, deleteServerInfo)
TARSIC_SERVER_LIST_OPERATION(NodeServerList, kLists, changeNodeServerList, updateServerInfo)
TARSIC_SERVER_LIST_OPERATION(NodeServerList, kLists, getNodeServerList, getServerListInfo)

void NodeServerList::getcumoraNodeList(const std::string& json, ResultCallback callback)
{
    (void)json;
    callback = nullptr;
}
