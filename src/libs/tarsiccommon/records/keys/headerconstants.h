#pragma once

// Texts shared by source files of both SDK libraries: the two panel colours and the words
// that name a play state and an execution type. Only EXECUTION_IMMEDIATELY is compared
// against by code (reboot requests); the others are kept for hosts and later use.

namespace ns {

inline constexpr char DARK_GRAY_COLOR[] = "#FF383838";
inline constexpr char GRAY_COLOR[] = "#FF454545";

inline constexpr char STATE_NORMAL[] = "NORMAL";
inline constexpr char STATE_PAUSE[] = "PAUSE";
inline constexpr char STATE_STOP[] = "STOP";

inline constexpr char EXECUTION_DELAYED[] = "DELAYED";
inline constexpr char EXECUTION_IMMEDIATELY[] = "IMMEDIATELY";
inline constexpr char EXECUTION_TIMING[] = "TIMING";

} // namespace ns
