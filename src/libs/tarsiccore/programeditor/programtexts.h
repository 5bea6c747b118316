#pragma once

// The fixed texts of a local program: its folder and file names and the values its play-plan
// records start with. The database migration writes the same records with them.

#include <string>

namespace programtext {

inline constexpr char folderPrefix[] = "program";
inline constexpr char separator[] = "/";
inline constexpr char planBase[] = "planlist";
inline constexpr char playlistBase[] = "playlist";
inline constexpr char playSolutionBase[] = "play_solution";
inline constexpr char relationBase[] = "playSolutionRelation";
inline constexpr char constraintBase[] = "schedule_constraint";
inline constexpr char extension[] = ".json";

inline constexpr char constraintStart[] = "1970-01-01T00:00:00Z+8:00";
inline constexpr char constraintEnd[] = "4017-12-30T23:59:59Z+8:00";
// Every day of the week, the cron of a page's default constraint.
inline constexpr char everyDayCron[] = "0 0 0 ? * 1,2,3,4,5,6,7";
inline constexpr char solutionVersion[] = "1.0.0";
inline constexpr char solutionUuid[] = "";
inline constexpr char solutionPickType[] = "DEFAULT";
inline constexpr char taskName[] = "local_net_program_task";
inline constexpr char taskX[] = "0";
inline constexpr char taskY[] = "0";
inline constexpr char taskWidth[] = "100%";
inline constexpr char taskHeight[] = "100%";
inline constexpr char planName[] = "local_net_plan1";
inline constexpr char playlistPickPolicy[] = "ORDER_MODE";
inline constexpr int constraintPriority = 1000;

inline constexpr char sceneName[] = "scene1";
inline constexpr char sceneType[] = "PAGE";
inline constexpr char sceneRules[] = "TIMES";
inline constexpr char sceneBackground[] = "#00000000";
inline constexpr char pageName[] = "page1";
inline constexpr char containerNamePrefix[] = "widgetContainers";

// A widget inside a container lasts at least this long.
inline constexpr int minimumWidgetDurationMs = 1000;

// "play_solution" + 12 + ".json" and the like.
inline std::string fileName(const char* base, long long id)
{
    return std::string(base) + std::to_string(id) + extension;
}

inline std::string planFileName()
{
    return std::string(planBase) + extension;
}

} // namespace programtext
