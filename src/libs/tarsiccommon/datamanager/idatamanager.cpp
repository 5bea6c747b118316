#include "datamanager/idatamanager.h"

// Out of line, so that the interface's type information lives once, in this library.
IDataManager::~IDataManager() = default;

bool IDataManager::writeBatch(const std::vector<StoreWrite>& writes)
{
    for (const StoreWrite& w : writes) {
        if (w.programId == StoreWrite::commonSetting)
            setString(w.field, w.value);
        else
            setStringWithProgramID(w.programId, w.field, w.value);
    }
    return true;
}
