#include "datamanager/idatamanager.h"

#include "datamanager/datamanager.h"

// Out of line, so that the interfaces' type information lives once, in this library.
IDataManager::~IDataManager() = default;
StoreRead::~StoreRead() = default;
StoreChange::~StoreChange() = default;

std::optional<std::string> IDataManager::tryGetString(TarsicFieldName field)
{
    return getString(field);
}

std::string IDataManager::getMD5Of(const std::string&, const MediaFile&)
{
    return {};
}

bool IDataManager::read(const char* what, const ReadStep& step)
{
    bool ran = false;
    change(what, [&](StoreChange& change) {
        step(change);
        ran = true;
        return false; // nothing of it is stored
    });
    return ran;
}

std::map<TarsicFieldName, std::string> IDataManager::terminalFields(
    const std::string& sn, const std::vector<TarsicFieldName>& fields)
{
    std::map<TarsicFieldName, std::string> values;
    read("terminalFields", [&](StoreRead& store) {
        values.clear();
        for (TarsicFieldName field : fields)
            values[field] = store.terminal(sn, field);
    });
    // A read that failed leaves its fields empty.
    for (TarsicFieldName field : fields)
        values.emplace(field, std::string());
    return values;
}

std::int64_t IDataManager::integerOf(const std::string& text)
{
    return DataManager::parseInteger(text);
}
