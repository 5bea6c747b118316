#pragma once

// The audio files of a program, each with its play list, the background-music switch, and the
// time window of a program's schedule. Every key of these records is read only when present.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One audio entry of a play list. An entry read without "duration" or "enable" keeps -1 (no
// fixed length) and true.
struct AudioListArray {
    std::int32_t id = 0;
    std::int32_t mid = 0;
    std::string name;
    std::string dataSource;
    std::string originalDataSource;
    std::int64_t duration = -1;
    bool enable = true;
};
NS_DECLARE_JSON(AudioListArray);

// A play list of audio entries and the policy they are played by ("ORDER" unless given).
struct AudioListInfo {
    std::string playPolicy = "ORDER";
    std::vector<AudioListArray> audioList;
};
NS_DECLARE_JSON(AudioListInfo);

// One audio file of a program and its play list.
struct AudioListSingelMedia {
    std::string audioFileName;
    AudioListInfo data;
};
NS_DECLARE_JSON(AudioListSingelMedia);

// The host's audio list of a program.
struct AudioList {
    std::int32_t programID = 0;
    std::vector<AudioListSingelMedia> taskInfo;
};
NS_DECLARE_JSON(AudioList);

// A background-music switch and the audio group it plays.
struct BackgroundMusicInfo {
    bool enable = false;
    std::string audioGroup;
};
NS_DECLARE_JSON(BackgroundMusicInfo);

// One time window of a program's schedule, with its number, name and priority.
struct ConstraintInfo {
    std::int32_t id = 0;
    std::string name;
    std::int32_t priority = 0;
    std::string startTime;
    std::vector<std::string> cron;
    std::string endTime;
};
NS_DECLARE_JSON(ConstraintInfo);

} // namespace ns
