#pragma once

#include "datamanager/idatamanager.h"
#include "records/appupdate/appupdaterecords.h"
#include "records/programbuild/programbuildrecords.h"
#include "records/programfiles/programfilesrecords.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccore_global.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One program of the local store: its row in the table "programinfo" (play list, the four
// play-plan records, size and background audio) and the records a new program starts with.
// Every record text is the compact JSON of its record.
class TARSIC_EXPORT ProgramStore {
public:
    explicit ProgramStore(IDataManager& store);

    // The stored play list of the program, or the play-list defaults with "id" -1 when none is
    // stored. A stored text that is not a play list throws the JSON library's exception.
    ns::Playlist playList(std::int64_t id);
    // Reads the program's play list (as playList gives it), lets edit change it and stores it
    // back, in one change of the store: another change of the play list, in this program or
    // another, comes wholly before or after. Missing (nothing written) when edit answers false
    // or the program is not stored; failed when the store did not keep it. A stored text that
    // is not a play list throws, with nothing stored.
    // The edit may read other stored values through the change's reads (of the same version).
    IDataManager::StoreResult editPlayList(
        std::int64_t id, const std::function<bool(StoreRead&, ns::Playlist&)>& edit);
    // Held over each change of one program and over the build of its folder and its deletion,
    // so that a folder is written from one version of the program. Programs share one of a few
    // locks by their ID, so an unrelated program may wait too.
    static std::unique_lock<std::mutex> lockProgram(std::int64_t id);

    // The play-plan records a program gets at creation. The migration's schedule constraint
    // holds one empty cron text where a new program's holds none.
    static ns::PlaySolutionFileInfo playSolution(std::int64_t id);
    static ns::RelationFileInfo relation(std::int64_t id);
    static ns::ConstraintFileInfo scheduleConstraint(std::int64_t id, bool migrated = false);
    // The plan naming the three records by file name, each with the MD5 of the given text.
    ns::PlanFileInfo plan(std::int64_t id, const std::string& relationText,
        const std::string& solutionText, const std::string& constraintText);
    // An empty play list named name.
    static ns::Playlist emptyPlayList(const std::string& name);

    // A page as a new program and addPage make it, without containers.
    static ns::SceneItems newSceneItem();
    static ns::Constraints defaultConstraint();
    // Container k (from 1) with its layout and stacking order; the rest are the defaults.
    static ns::WidgetContainers container(int k, const ns::Layouts& layout, std::int32_t zOrder);

    // The cells of a new program: fields 6, 8, 9, 7, 5 (whose MD5s are those of 8, 6 and 9 as
    // stored), 17 and 18.
    std::map<TarsicFieldName, std::string> newProgramCells(
        std::int64_t id, const ns::Playlist& playlist, std::int32_t width, std::int32_t height);

    IDataManager& store() { return m_store; }
    TarsicCommon& common() { return m_common; }

private:
    IDataManager& m_store;
    TarsicCommon m_common;
};
