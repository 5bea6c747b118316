#pragma once

// Symbols of libtarsiccommon.so that hosts and the other SDK libraries may use; everything
// else is built hidden.
#define TARSICCOMMON_EXPORT __attribute__((visibility("default")))
