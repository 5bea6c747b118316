/*
 * Binds the audio-list, background-music and schedule records to their JSON keys. Partial JSON
 * changes only the members it names, but a nested record that is present is rebuilt from its start
 * values: "data": {} turns a "RANDOM" play policy back to "ORDER".
 */
#include "records/audiolist/audiolistrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(AudioListArray, absentAsNull, NS_FIELD(id, optional), NS_FIELD(mid, optional),
    NS_FIELD(name, optional), NS_FIELD(dataSource, optional),
    NS_FIELD(originalDataSource, optional), NS_FIELD(duration, optional),
    NS_FIELD(enable, optional));

NS_RECORD(
    AudioListInfo, absentAsNull, NS_FIELD(playPolicy, optional), NS_FIELD(audioList, optional));

NS_RECORD(AudioListSingelMedia, absentAsNull, NS_FIELD(audioFileName, optional),
    NS_FIELD(data, optional));

NS_RECORD(AudioList, absentAsNull, NS_FIELD(programID, optional), NS_FIELD(taskInfo, optional));

NS_RECORD(
    BackgroundMusicInfo, absentAsNull, NS_FIELD(enable, optional), NS_FIELD(audioGroup, optional));

// A present "cron" replaces the whole list; it does not add to it.
NS_RECORD(ConstraintInfo, absentAsNull, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(priority, optional), NS_FIELD(startTime, optional), NS_FIELD(cron, optional),
    NS_FIELD(endTime, optional));
