#pragma once

// The documents of a local program: its pages, the program list, the play plan with its media
// files, the play solution, the play lists as the local store keeps them and as the program's
// files hold them, and the play-relation document. Every key is optional on reading.

#include "records/engine/recorddecl.h"
#include "records/programtransfer/programtransferrecords.h"
#include "records/scene/scenerecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One program of a program list.
struct LocalProgram {
    std::string name;
    std::int64_t programID = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::vector<ScenePage> page;
};
NS_DECLARE_JSON(LocalProgram);

struct ProgramList {
    std::vector<LocalProgram> programList;
};
NS_DECLARE_JSON(ProgramList);

// One media file of a play plan: its media type, number, size in bytes, file name and MD5 sum.
// The media type is kept as the name the plan holds ("PICTURE", "VIDEO", ...), so a stored plan
// keeps its media types when it is read and written again.
struct ResourceFileInfo {
    std::string type;
    std::int32_t id = 0;
    std::int32_t size = 0;
    std::string fileName;
    std::string md5;
};
NS_DECLARE_JSON(ResourceFileInfo);

// The play plan of a program.
struct PlanFileInfo {
    SourceInfo source;
    std::int32_t id = 0;
    std::string name;
    std::vector<SolutionFileInfo> playRelations;
    std::vector<SolutionFileInfo> playSolutions;
    std::vector<SolutionFileInfo> playlists;
    std::vector<SolutionFileInfo> scheduleConstraints;
    std::vector<ResourceFileInfo> resources;
};
NS_DECLARE_JSON(PlanFileInfo);

// The play solution of a program.
struct PlaySolutionFileInfo {
    std::string version;
    SourceInfo source;
    std::string name;
    std::string uuid;
    std::vector<std::int32_t> target;
    std::string pickType;
    std::int32_t itemCount = 0;
    std::vector<TaskItem> items;
};
NS_DECLARE_JSON(PlaySolutionFileInfo);

// A program's play list as the local program table keeps it; "pickPolicy" is "ORDER" or
// "RANDOM".
struct Playlist {
    std::int64_t id = -1;
    std::string name;
    std::string uuid;
    std::string pickPolicy;
    std::vector<SceneItems> sceneItems;
};
NS_DECLARE_JSON(Playlist);

// The play list as the program's files hold it.
struct PlaylistForJson {
    std::int64_t id = -1;
    std::string name;
    std::string uuid;
    std::string pickPolicy;
    std::vector<SceneItemsForJson> sceneItems;
};
NS_DECLARE_JSON(PlaylistForJson);

// One play list of a schedule constraint: its number and the name of its file.
struct RelationPlaylist {
    std::int32_t playlistId = 0;
    std::string playlistSource;
};
NS_DECLARE_JSON(RelationPlaylist);

// One schedule constraint of a play solution: its number, file name and play lists.
struct RelationScheduleConstraint {
    std::int32_t constraintId = 0;
    std::string constraintSource;
    std::vector<RelationPlaylist> playlists;
};
NS_DECLARE_JSON(RelationScheduleConstraint);

// One play solution of the relation document: its task number, file name and constraints.
struct Relation {
    std::int32_t taskId = 0;
    std::string playSolutionSource;
    std::vector<RelationScheduleConstraint> scheduleConstraints;
};
NS_DECLARE_JSON(Relation);

// The play-relation document of a program.
struct RelationFileInfo {
    std::int32_t id = 0;
    std::string name;
    std::vector<Relation> relations;
};
NS_DECLARE_JSON(RelationFileInfo);

} // namespace ns
