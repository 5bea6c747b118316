#include "nodeserverlist/nodeserverlist.h"

#include "moduleassist/moduleassist.h"

#include <utility>

void NodeServerList::addNodeServerList(const std::string& json, ResultCallback callback)
{
    ModuleAssist::addServerInfo(
        m_dataManager, TarsicFieldName::NODE_SERVERS_CUSTOM, json, std::move(callback));
}

void NodeServerList::addNodeServerInfoList(const std::string& json, ResultCallback callback)
{
    ModuleAssist::addNetTimingInfoList(
        m_dataManager, TarsicFieldName::NODE_SERVERS_CUSTOM, json, std::move(callback));
}

void NodeServerList::deleteNodeServerList(const std::string& json, ResultCallback callback)
{
    ModuleAssist::deleteServerInfo(
        m_dataManager, TarsicFieldName::NODE_SERVERS_CUSTOM, json, std::move(callback));
}

void NodeServerList::changeNodeServerList(const std::string& json, ResultCallback callback)
{
    ModuleAssist::updateServerInfo(
        m_dataManager, TarsicFieldName::NODE_SERVERS_CUSTOM, json, std::move(callback));
}

void NodeServerList::getNodeServerList(const std::string& json, ResultCallback callback)
{
    ModuleAssist::getServerListInfo(m_dataManager, TarsicFieldName::NODE_SERVERS_CUMORA,
        TarsicFieldName::NODE_SERVERS_CUSTOM, json, std::move(callback));
}

void NodeServerList::getcumoraNodeList(const std::string& json, ResultCallback callback)
{
    (void)json;
    callback = nullptr;
}
