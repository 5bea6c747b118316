/*
 * Binds the local program documents to their JSON keys, one table per record. The field name
 * serves as both member and key, so renaming a member also changes the stored documents. Since
 * every field is optional, a document may leave out any key and the member then keeps the value it
 * had before the read.
 */
#include "records/programfiles/programfilesrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(LocalProgram, absentFails, NS_FIELD(name, optional), NS_FIELD(programID, optional),
    NS_FIELD(height, optional), NS_FIELD(width, optional), NS_FIELD(page, optional));

NS_RECORD(ProgramList, absentFails, NS_FIELD(programList, optional));

// "type" keeps the media-type name as text. Turning it into its position in the media-type
// table would lose the name once the plan is written again.
NS_RECORD(ResourceFileInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(id, optional),
    NS_FIELD(size, optional), NS_FIELD(fileName, optional), NS_FIELD(md5, optional));

// The four lists between "name" and "resources" hold only file names with MD5 sums; the contents
// of those files are separate documents.
NS_RECORD(PlanFileInfo, absentFails, NS_FIELD(source, optional), NS_FIELD(id, optional),
    NS_FIELD(name, optional), NS_FIELD(playRelations, optional), NS_FIELD(playSolutions, optional),
    NS_FIELD(playlists, optional), NS_FIELD(scheduleConstraints, optional),
    NS_FIELD(resources, optional));

NS_RECORD(PlaySolutionFileInfo, absentFails, NS_FIELD(version, optional),
    NS_FIELD(source, optional), NS_FIELD(name, optional), NS_FIELD(uuid, optional),
    NS_FIELD(target, optional), NS_FIELD(pickType, optional), NS_FIELD(itemCount, optional),
    NS_FIELD(items, optional));

// The keys equal those of PlaylistForJson below; only the element type of "sceneItems" differs, so
// a key added to one form is missing from the other until it is added there too.
NS_RECORD(Playlist, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(uuid, optional), NS_FIELD(pickPolicy, optional), NS_FIELD(sceneItems, optional));

NS_RECORD(PlaylistForJson, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(uuid, optional), NS_FIELD(pickPolicy, optional), NS_FIELD(sceneItems, optional));

NS_RECORD(RelationPlaylist, absentFails, NS_FIELD(playlistId, optional),
    NS_FIELD(playlistSource, optional));

NS_RECORD(RelationScheduleConstraint, absentFails, NS_FIELD(constraintId, optional),
    NS_FIELD(constraintSource, optional), NS_FIELD(playlists, optional));

NS_RECORD(Relation, absentFails, NS_FIELD(taskId, optional), NS_FIELD(playSolutionSource, optional),
    NS_FIELD(scheduleConstraints, optional));

// Relations nest constraints, which nest play lists, each level read through its own table above.
NS_RECORD(RelationFileInfo, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(relations, optional));
