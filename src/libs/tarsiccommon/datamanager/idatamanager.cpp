#include "datamanager/idatamanager.h"

// Out of line, so that the interface's type information lives once, in this library.
IDataManager::~IDataManager() = default;

std::optional<std::string> IDataManager::tryGetString(TarsicFieldName field)
{
    return getString(field);
}

bool IDataManager::writeBatch(const std::vector<StoreWrite>& writes)
{
    bool stored = true;
    for (const StoreWrite& w : writes) {
        stored = (w.programId == StoreWrite::commonSetting
                         ? setString(w.field, w.value)
                         : setStringWithProgramID(w.programId, w.field, w.value))
            && stored;
    }
    return stored;
}

IDataManager::StoreResult IDataManager::updateProgram(
    std::int64_t id, const std::map<TarsicFieldName, std::string>& fields)
{
    bool stored = true;
    for (const auto& [field, value] : fields)
        stored = setStringWithProgramID(id, field, value) && stored;
    return stored ? StoreResult::stored : StoreResult::failed;
}

std::int64_t IDataManager::createProgram(
    const std::function<std::vector<StoreWrite>(std::int64_t id)>& cellsOf, std::int64_t largestId)
{
    const std::int64_t greatest = getMaxProgramID();
    if (greatest < 0 || greatest >= largestId)
        return -1;
    return writeBatch(cellsOf(greatest + 1)) ? greatest + 1 : 0;
}
