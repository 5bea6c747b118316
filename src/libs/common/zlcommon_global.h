#pragma once

// Symbols of libzlcommon.so that hosts and the other SDK libraries may use; everything
// else is built hidden.
#define ZLCOMMON_EXPORT __attribute__((visibility("default")))
