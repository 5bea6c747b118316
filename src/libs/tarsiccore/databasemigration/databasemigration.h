#pragma once

#include "datamanager/idatamanager.h"
#include "imodule/imodule.h"
#include "programeditor/programstore.h"
#include "records/programbuild/programbuildrecords.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore_global.h"

#include <map>
#include <string>
#include <vector>

// Takes programs and layout templates of an older local store into the current one. The host
// reads the old rows itself and hands them over as one ns::DBData request; every program gets
// the play-plan records a new program gets, keeps its play list and size under its old ID (an ID
// a stored program has already refuses the whole request), and the templates are appended to
// the template store as customer templates.
//
// The whole request is checked and turned into cells before anything is written, and the cells
// are written in one transaction: a row that cannot be migrated leaves the store as it was.
class TARSIC_EXPORT DatabaseMigration : public IModule {
public:
    DatabaseMigration(ITarsicRequester& requester, IDataManager& dataManager);
    ~DatabaseMigration() override;
    DatabaseMigration(const DatabaseMigration&) = delete;
    DatabaseMigration& operator=(const DatabaseMigration&) = delete;

    // 0 "Success"; ERR_OLD_DATABASE_ISEMPTY when both lists are empty; 16 for a request that is not
    // JSON, a row value that is no text or a play list that cannot be read; 1 "invalid map<K, T>
    // key" for a row without "ID" or "PLAYLIST", 1 "invalid stoi argument" / "stoi argument out of
    // range" for an "ID" that is no 32-bit integer, 1 "invalid vector<T> subscript" for a
    // template without a layout; ERR_NAME_ALREADY_EXIST, with a text naming the ID, when an old
    // ID is a stored program's or two rows share one (nothing is written then);
    // ERR_INSERT_DATA_FAIL when the store did not take the cells.
    void dataBaseMigration(const std::string& json, ResultCallback callback);

    // The texts whose MD5s every migrated plan names (its play solution, relation and schedule
    // constraint), byte for byte.
    static const std::string& playSolutionTemplate();
    static const std::string& relationTemplate();
    static const std::string& scheduleTemplate();

private:
    using Row = std::map<std::string, std::string>;
    std::vector<IDataManager::StoreWrite> rowCells(const Row& row);
    std::string getPlanJson(std::int32_t id, const std::string& playlistText);

    TarsicCommon m_common;
    ProgramStore m_programs;
};
