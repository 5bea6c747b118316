#include "verfitytime/verfitytime.h"

#include "moduleassist/moduleassist.h"

#include <utility>

void VerfityTime::addNetTimingInfo(const std::string& json, ResultCallback callback)
{
    ModuleAssist::addServerInfo(
        m_dataManager, TarsicFieldName::TIMING_SERVERS_CUSTOM, json, std::move(callback));
}

void VerfityTime::addNetTimingInfoList(const std::string& json, ResultCallback callback)
{
    ModuleAssist::addNetTimingInfoList(
        m_dataManager, TarsicFieldName::TIMING_SERVERS_CUSTOM, json, std::move(callback));
}

void VerfityTime::deleteNetTimingInfo(const std::string& json, ResultCallback callback)
{
    ModuleAssist::deleteServerInfo(
        m_dataManager, TarsicFieldName::TIMING_SERVERS_CUSTOM, json, std::move(callback));
}

void VerfityTime::updateNetTimingInfo(const std::string& json, ResultCallback callback)
{
    ModuleAssist::updateServerInfo(
        m_dataManager, TarsicFieldName::TIMING_SERVERS_CUSTOM, json, std::move(callback));
}

void VerfityTime::getNetTimingListInfo(const std::string& json, ResultCallback callback)
{
    ModuleAssist::getServerListInfo(m_dataManager, TarsicFieldName::TIMING_SERVERS_CUMORA,
        TarsicFieldName::TIMING_SERVERS_CUSTOM, json, std::move(callback));
}
