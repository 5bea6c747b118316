/*
 * Moves program rows and layout templates from an old store into the current one. A request is
 * first checked for repeated and already stored IDs, then each row is turned into store cells in
 * memory, and last the cells and templates are written in one change. The cells include a plan
 * that lists the media files found in the row's play list. Reading faults are thrown as exceptions
 * and reach the wrapper around the request, so they must happen before or inside that one change
 * for the store to stay as it was.
 */
#include "databasemigration/databasemigration.h"

#include "layouttemplates/layouttemplates.h"
#include "programeditor/programstore.h"
#include "programeditor/programtexts.h"
#include "programeditor/templatestore.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// Keys of the old rows.
constexpr const char* kIdKey = "ID";
// Row keys are matched exactly, case included: "PLAYLIST" is found, "Playlist" is not.
constexpr const char* kPlaylistKey = "PLAYLIST";
constexpr const char* kWidthKey = "Width";
constexpr const char* kHeightKey = "Height";

// The texts the host has always seen for these faults.
constexpr const char* kMissingKey = "invalid map<K, T> key";
// Thrown in place of the standard library's own text, which differs between implementations.
constexpr const char* kInvalidInteger = "invalid stoi argument";
constexpr const char* kIntegerOutOfRange = "stoi argument out of range";

// The reference points into the row and is valid only as long as the row is. A missing key throws,
// while a key with an empty value is returned as it is.
const std::string& valueOf(const std::map<std::string, std::string>& row, const char* key)
{
    const auto it = row.find(key);
    if (it == row.end())
        throw std::out_of_range(kMissingKey);
    return it->second;
}

// The leading decimal integer (leading blanks and a sign allowed, the rest ignored).
std::int32_t leadingInteger(const std::string& text)
{
    try {
        // " 12abc" gives 12, "abc" and "" throw invalid_argument, and "3000000000" throws
        // out_of_range because it does not fit an int.
        return std::stoi(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(kInvalidInteger);
    } catch (const std::out_of_range&) {
        throw std::out_of_range(kIntegerOutOfRange);
    }
}

// A request whose program ID is taken; the text names the ID.
void answerTaken(const ResultCallback& answer, std::int32_t id, const char* how)
{
    // For ID 7 the text ends in ": program ID 7 already stored" or ": program ID 7 twice in the
    // request", so the host can tell which row to change.
    const std::string text = descriptionWithError(ERR_NAME_ALREADY_EXIST) + ": program ID "
        + std::to_string(id) + " " + how;
    TLOG_ERROR("DatabaseMigration::dataBaseMigration refused: {}", text);
    answer(ERR_NAME_ALREADY_EXIST, text.c_str());
}

// The types whose files are listed in a plan. The comparison is exact, so "picture" would not
// count.
bool isMediaWidget(const ns::Widget& widget)
{
    return widget.type == "PICTURE" || widget.type == "VIDEO" || widget.type == "GIF";
}

} // namespace

DatabaseMigration::DatabaseMigration(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
    , m_programs(dataManager)
{
}

DatabaseMigration::~DatabaseMigration() = default;

// Built on the first call and kept for the life of the process, so the reference stays valid. Any
// changed byte, a space included, changes the MD5 that a plan names.
const std::string& DatabaseMigration::playSolutionTemplate()
{
    static const std::string text
        = R"({"name": "play_solution.json","itemCount": 1,"source": {"type": 1,"platform": 1},)"
          R"("target": [1],"version": "1.0.0","pickType": "DEFAULT","uuid": "","items": {"id": 1,)"
          R"("name":"local_net_program_task","zOrder": 1,"layout": {"y": "0","height": "100%",)"
          R"("x": "0","width": "100%"}}})";
    return text;
}

// Refers to the other two texts by name: "play_solution.json" and "schedule_constraint.json" must
// match the names written in them.
const std::string& DatabaseMigration::relationTemplate()
{
    static const std::string text
        = R"({"id":1,"name":"playSolutionRelation.json","relations": [{"taskId": 1,)"
          R"("playSolutionSource": "play_solution.json","scheduleConstraints": [{)"
          R"("constraintSource": "schedule_constraint.json","playlists": [{"playlistId": 1,)"
          R"("playlistSource": "playlist.json"}],"constraintId": 1}]}]})";
    return text;
}

const std::string& DatabaseMigration::scheduleTemplate()
{
    static const std::string text
        = R"({"constraints":[{"startTime":"1970-01-01T00:00:00Z+8:00","id":1,)"
          R"("endTime":"4017-12-30T23:59:59Z+8:00","cron":[],"name":"schedule_constraint.json",)"
          R"("priority":1000}]})";
    return text;
}

// Starts from the plan that ProgramStore builds out of the three fixed texts, then adds one
// resource for each media widget in the play list. A file used by two widgets is listed twice.
std::string DatabaseMigration::getPlanJson(std::int32_t id, const std::string& playlistText)
{
    ns::PlanFileInfo plan
        = m_programs.plan(id, relationTemplate(), playSolutionTemplate(), scheduleTemplate());
    ns::Playlist playlist;
    // The play list is parsed only to find its media; an unreadable one throws here, before
    // anything is written.
    jsonToStruct(playlistText, playlist);
    auto addResource = [&](const ns::Widget& widget) {
        if (!isMediaWidget(widget))
            return;
        ns::ResourceFileInfo resource;
        resource.type = widget.type;
        resource.id = widget.id;
        // The size is taken from the file at originalDataSource, while the name and the MD5 use
        // dataSource; the two fields are not interchangeable here.
        resource.size
            = static_cast<std::int32_t>(m_common.getSignalFileSize(widget.originalDataSource));
        resource.fileName = widget.dataSource;
        resource.md5 = m_common.throughNameGetMD5(widget.dataSource);
        plan.resources.push_back(std::move(resource));
    };
    // Programs kept their widgets on the page or, as the program files do, in its containers.
    for (const ns::SceneItems& item : playlist.sceneItems) {
        for (const ns::Widget& widget : item.page.widgets)
            addResource(widget);
        for (const ns::WidgetContainers& container : item.page.widgetContainers)
            for (const ns::Widget& widget : container.contents.widgets)
                addResource(widget);
    }
    return structToJson(plan);
}

// Turns one old row into cells that share its ID. A row gives five cells, or up to seven when it
// has a width and a height. It throws when the ID or the play list is missing and writes nothing
// itself.
std::vector<IDataManager::StoreWrite> DatabaseMigration::rowCells(const Row& row)
{
    const std::int32_t id = leadingInteger(valueOf(row, kIdKey));
    std::vector<IDataManager::StoreWrite> cells {
        {id, TarsicFieldName::PLAYSOLUTION, structToJson(ProgramStore::playSolution(id))},
        {id, TarsicFieldName::PLAYSOLUTIONRELATION, structToJson(ProgramStore::relation(id))},
        {id, TarsicFieldName::SCHEDULECONSTRAINT,
            structToJson(ProgramStore::scheduleConstraint(id, true))},
    };
    // The play list is stored as the old text, not written anew, so fields that ns::Playlist does
    // not know are kept.
    const std::string& playlist = valueOf(row, kPlaylistKey);
    cells.push_back({id, TarsicFieldName::PLAYLIST, playlist});
    cells.push_back({id, TarsicFieldName::PLAN, getPlanJson(id, playlist)});
    for (const auto& [key, field] : {std::pair {kWidthKey, TarsicFieldName::width},
             std::pair {kHeightKey, TarsicFieldName::height}}) {
        // Width and height are optional, so they are looked up directly; valueOf would throw and
        // refuse the whole request.
        const auto it = row.find(key);
        if (it != row.end())
            cells.push_back({id, field, it->second});
    }
    return cells;
}

void DatabaseMigration::dataBaseMigration(const std::string& json, ResultCallback callback)
{
    if (!callback) {
        TLOG_ERROR("CALLBACK_IS_NULL, err: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    // Exceptions from the JSON reading, valueOf and leadingInteger are not caught in this lambda;
    // they leave it for TarsicCoreCommon::request to answer.
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            TLOG_INFO("DatabaseMigration::dataBaseMigration start");
            ns::DBData request;
            jsonToStruct(data, request);
            // One filled list is enough: a request with templates alone skips the ID checks and
            // goes on.
            if (request.program.empty() && request.templates.empty()) {
                answer(ERR_OLD_DATABASE_ISEMPTY,
                    descriptionWithError(ERR_OLD_DATABASE_ISEMPTY).c_str());
                return;
            }
            // The old IDs stay (hosts may hold them), so none of them may name a stored
            // program, nor two rows one ID: such a request is refused before anything is
            // written (also the media digests of its plans).
            std::vector<std::int32_t> ids;
            for (const Row& row : request.program) {
                const std::int32_t id = leadingInteger(valueOf(row, kIdKey));
                // The parsed numbers are compared, not the texts, so "7" and "07" count as the
                // same ID.
                if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
                    answerTaken(answer, id, "twice in the request");
                    return;
                }
                ids.push_back(id);
            }
            // Shared by both looks into the store. It lives outside the changes so that the answer
            // can name the ID after a change has ended.
            std::optional<std::int32_t> taken;
            auto findTaken = [&](StoreChange& change) {
                // Cleared on each run, so the value speaks only of the latest look.
                taken.reset();
                for (std::int32_t id : ids)
                    if (change.hasProgram(id)) {
                        taken = id;
                        // False also serves as the verdict for the writing change, which gives up
                        // when an ID is taken.
                        return false;
                    }
                return true;
            };
            if (!ids.empty()) {
                const IDataManager::StoreResult looked
                    = m_dataManager.change("dataBaseMigration ids", [&](StoreChange& change) {
                          findTaken(change);
                          return false; // only looks
                      });
                // The body returns false on purpose, so a result other than stored is expected
                // here; only failed means that the look itself did not work.
                if (looked == IDataManager::StoreResult::failed) {
                    answer(
                        ERR_INSERT_DATA_FAIL, descriptionWithError(ERR_INSERT_DATA_FAIL).c_str());
                    return;
                }
                if (taken) {
                    answerTaken(answer, *taken, "already stored");
                    return;
                }
            }
            // The cells are completed before the writing change begins, so a bad row throws while
            // the store is untouched, and the media files are read outside the change.
            std::vector<IDataManager::StoreWrite> cells;
            for (const Row& row : request.program) {
                std::vector<IDataManager::StoreWrite> rowPart = rowCells(row);
                cells.insert(cells.end(), std::make_move_iterator(rowPart.begin()),
                    std::make_move_iterator(rowPart.end()));
            }
            // The programs and the templates, numbered after the stored ones, in one change.
            // Looked for again inside the change: another program may have stored one since.
            const IDataManager::StoreResult result
                = m_dataManager.change("dataBaseMigration", [&](StoreChange& change) {
                      if (!findTaken(change))
                          return false;
                      // Each cell is handed over by a call of its own, so a row with seven cells
                      // makes seven calls with the same ID.
                      for (const IDataManager::StoreWrite& cell : cells)
                          change.createProgram(cell.programId, {{cell.field, cell.value}});
                      std::optional<ns::Templates> list = TemplateStore::parseStore(
                          change.setting(TarsicFieldName::PROGRAMTEMPLATE));
                      for (const ns::TemplateInfo& info : request.templates) {
                          // Converted before the test for a missing list, so a template without a
                          // layout throws in either case. The next ID is taken from the growing
                          // list, so a template added in this loop counts for the one after it.
                          // The 1 only fills the argument when there is no list.
                          ns::Template added = TemplateStore::customerTemplate(
                              list ? TemplateStore::nextTemplateID(*list) : 1, info);
                          if (!list) {
                              TLOG_ERROR("addTpl failed");
                              continue;
                          }
                          list->templates.push_back(std::move(added));
                      }
                      // Written back only when the stored list could be read and the request
                      // brought templates; otherwise the setting keeps its text.
                      if (list && !request.templates.empty())
                          change.setSetting(TarsicFieldName::PROGRAMTEMPLATE, structToJson(*list));
                      return true;
                  });
            TLOG_INFO("DatabaseMigration::dataBaseMigration end");
            // Must come before the general test below: a change given up for a taken ID is not
            // stored either and would be answered as ERR_INSERT_DATA_FAIL. A failed store takes
            // precedence over the ID.
            if (taken && result != IDataManager::StoreResult::failed) {
                answerTaken(answer, *taken, "already stored");
                return;
            }
            if (result != IDataManager::StoreResult::stored) {
                answer(ERR_INSERT_DATA_FAIL, descriptionWithError(ERR_INSERT_DATA_FAIL).c_str());
                return;
            }
            answer(ERR_SUCCESS, descriptionWithError(ERR_SUCCESS).c_str());
        },
        json, std::move(callback));
}
