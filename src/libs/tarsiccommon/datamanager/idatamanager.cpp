#include "datamanager/idatamanager.h"

// Out of line, so that the interfaces' type information lives once, in this library.
IDataManager::~IDataManager() = default;
StoreChange::~StoreChange() = default;

std::optional<std::string> IDataManager::tryGetString(TarsicFieldName field)
{
    return getString(field);
}

std::string IDataManager::getMD5Of(const std::string&, const MediaFile&)
{
    return {};
}
