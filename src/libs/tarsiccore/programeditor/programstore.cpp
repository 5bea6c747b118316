/*
 * Builds the records a program starts with and gives access to its stored play list. The play-plan
 * records refer to each other by file names derived from the program ID, and the plan also carries
 * MD5s of their serialised texts, so those texts have to exist before the plan is built and be
 * stored unchanged. Play-list reads and edits share one parsing helper, and an edit runs inside a
 * single change of the store. None of the methods here takes the program lock itself; a caller
 * that needs it gets it from lockProgram and holds it.
 */
#include "programeditor/programstore.h"

#include "programeditor/programtexts.h"
#include "recordtext/recordtext.h"

#include <array>

namespace {

ns::SourceInfo planSource()
{
    ns::SourceInfo source;
    source.type = 1;
    source.platform = 1;
    return source;
}

// One plan entry: a file's name paired with the MD5 of its content.
ns::SolutionFileInfo solutionFile(std::string name, std::string md5)
{
    ns::SolutionFileInfo file;
    file.fileName = std::move(name);
    file.md5 = std::move(md5);
    return file;
}

} // namespace

ProgramStore::ProgramStore(IDataManager& store)
    : m_store(store)
{
}

// The locks are static, so all ProgramStore objects in the process share them. They are not
// recursive: a thread that holds program 3 and asks for 67 blocks on itself, since both fall in
// slot 3.
std::unique_lock<std::mutex> ProgramStore::lockProgram(std::int64_t id)
{
    static std::array<std::mutex, 64> locks;
    // The unsigned cast keeps the index in range for a negative ID: -1 gives slot 63, where a
    // signed remainder would be negative.
    const auto slot = static_cast<std::uint64_t>(id) % locks.size();
    return std::unique_lock<std::mutex>(locks[static_cast<std::size_t>(slot)]);
}

namespace {

ns::Playlist playListOf(const std::string& text)
{
    ns::Playlist playlist;
    // Set before the parse, so it marks a play list that was never stored; emptyPlayList gives id
    // 1 instead.
    playlist.id = -1;
    if (!text.empty())
        storedToStruct(text, playlist);
    return playlist;
}

} // namespace

ns::Playlist ProgramStore::playList(std::int64_t id)
{
    return playListOf(m_store.getStringFromProgramID(id, TarsicFieldName::PLAYLIST));
}

IDataManager::StoreResult ProgramStore::editPlayList(
    std::int64_t id, const std::function<bool(StoreRead&, ns::Playlist&)>& edit)
{
    return m_store.change("editPlayList", [&](StoreChange& change) {
        // Read through the change, not through m_store, so that the text edited and the text
        // written back belong to the same version.
        ns::Playlist playlist = playListOf(change.program(id, TarsicFieldName::PLAYLIST));
        // When edit answers false the && skips changeProgram, so whatever it already altered in
        // the local copy is dropped.
        return edit(change, playlist)
            && change.changeProgram(id, {{TarsicFieldName::PLAYLIST, structToJson(playlist)}});
    });
}

ns::PlaySolutionFileInfo ProgramStore::playSolution(std::int64_t id)
{
    ns::PlaySolutionFileInfo solution;
    solution.version = programtext::solutionVersion;
    solution.source = planSource();
    solution.name = programtext::fileName(programtext::playSolutionBase, id);
    solution.uuid = programtext::solutionUuid;
    solution.target = {1};
    solution.pickType = programtext::solutionPickType;
    solution.itemCount = 1;
    ns::TaskItem item;
    // The same number as taskId in relation(); change them together.
    item.id = 1;
    item.name = programtext::taskName;
    item.zOrder = 1;
    item.layout.x = programtext::taskX;
    item.layout.y = programtext::taskY;
    item.layout.width = programtext::taskWidth;
    item.layout.height = programtext::taskHeight;
    solution.items.push_back(std::move(item));
    return solution;
}

// Built from the inside out, each record moved into its parent: play list, constraint, relation,
// file. For program 12 it names "playlist12.json", "schedule_constraint12.json" and
// "play_solution12.json".
ns::RelationFileInfo ProgramStore::relation(std::int64_t id)
{
    ns::RelationPlaylist playlist;
    playlist.playlistId = 1;
    playlist.playlistSource = programtext::fileName(programtext::playlistBase, id);
    ns::RelationScheduleConstraint constraint;
    constraint.constraintId = 1;
    constraint.constraintSource = programtext::fileName(programtext::constraintBase, id);
    constraint.playlists.push_back(std::move(playlist));
    ns::Relation relation;
    relation.taskId = 1;
    relation.playSolutionSource = programtext::fileName(programtext::playSolutionBase, id);
    relation.scheduleConstraints.push_back(std::move(constraint));
    ns::RelationFileInfo file;
    file.id = 1;
    file.name = programtext::fileName(programtext::relationBase, id);
    file.relations.push_back(std::move(relation));
    return file;
}

ns::ConstraintFileInfo ProgramStore::scheduleConstraint(std::int64_t id, bool migrated)
{
    ns::ConstraintInfo constraint;
    constraint.id = 1;
    constraint.name = programtext::fileName(programtext::constraintBase, id);
    constraint.priority = programtext::constraintPriority;
    constraint.startTime = programtext::constraintStart;
    constraint.endTime = programtext::constraintEnd;
    // The extra empty entry changes the serialised text and therefore its MD5, so a plan must be
    // given the text of the variant actually stored.
    if (migrated)
        constraint.cron.emplace_back();
    ns::ConstraintFileInfo file;
    file.constraints.push_back(std::move(constraint));
    return file;
}

// The three texts have the same type, so swapping them compiles but puts an MD5 under the wrong
// file name. The play list gets no entry here.
ns::PlanFileInfo ProgramStore::plan(std::int64_t id, const std::string& relationText,
    const std::string& solutionText, const std::string& constraintText)
{
    ns::PlanFileInfo plan;
    plan.source = planSource();
    plan.id = 1;
    plan.name = programtext::planName;
    plan.playRelations.push_back(solutionFile(
        programtext::fileName(programtext::relationBase, id), m_common.getStringMD5(relationText)));
    plan.playSolutions.push_back(
        solutionFile(programtext::fileName(programtext::playSolutionBase, id),
            m_common.getStringMD5(solutionText)));
    plan.scheduleConstraints.push_back(
        solutionFile(programtext::fileName(programtext::constraintBase, id),
            m_common.getStringMD5(constraintText)));
    return plan;
}

ns::Playlist ProgramStore::emptyPlayList(const std::string& name)
{
    ns::Playlist playlist;
    playlist.id = 1;
    playlist.name = name;
    playlist.pickPolicy = programtext::playlistPickPolicy;
    return playlist;
}

ns::Constraints ProgramStore::defaultConstraint()
{
    ns::Constraints constraint;
    constraint.startTime = programtext::constraintStart;
    constraint.cron = {programtext::everyDayCron};
    constraint.endTime = programtext::constraintEnd;
    return constraint;
}

// Each call gives the same ids and names; nothing here makes them unique within a play list.
ns::SceneItems ProgramStore::newSceneItem()
{
    ns::SceneItems item;
    item.id = 1;
    item.name = programtext::sceneName;
    item.type = programtext::sceneType;
    item.rules = programtext::sceneRules;
    item.duration = 10000;
    item.repeatCount = 1;
    item.backgroundColor = programtext::sceneBackground;
    item.constraints.push_back(defaultConstraint());
    item.page.id = 1;
    item.page.name = programtext::pageName;
    return item;
}

// k serves as both the id and the name's suffix: 3 gives "widgetContainers3".
ns::WidgetContainers ProgramStore::container(int k, const ns::Layouts& layout, std::int32_t zOrder)
{
    ns::WidgetContainers container;
    container.id = k;
    container.name = programtext::containerNamePrefix + std::to_string(k);
    container.layout = layout;
    container.zOrder = zOrder;
    return container;
}

std::map<TarsicFieldName, std::string> ProgramStore::newProgramCells(
    std::int64_t id, const ns::Playlist& playlist, std::int32_t width, std::int32_t height)
{
    std::string solution = structToJson(playSolution(id));
    std::string relationText = structToJson(relation(id));
    std::string constraint = structToJson(scheduleConstraint(id));
    // Must come before the moves below, which may leave the three texts empty; hashing the same
    // strings that are returned keeps the plan's MD5s true to the cells.
    std::string planText = structToJson(plan(id, relationText, solution, constraint));
    return {
        {TarsicFieldName::PLAYSOLUTION, std::move(solution)},
        {TarsicFieldName::PLAYSOLUTIONRELATION, std::move(relationText)},
        {TarsicFieldName::SCHEDULECONSTRAINT, std::move(constraint)},
        {TarsicFieldName::PLAYLIST, structToJson(playlist)},
        {TarsicFieldName::PLAN, std::move(planText)},
        {TarsicFieldName::width, std::to_string(width)},
        {TarsicFieldName::height, std::to_string(height)},
    };
}
