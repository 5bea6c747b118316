#pragma once

// Symbols of libtarsiccore.so that hosts and the other SDK libraries may use; everything
// else is built hidden.
#define TARSIC_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define TARSIC_C_EXPORT extern "C" TARSIC_EXPORT
#else
#define TARSIC_C_EXPORT TARSIC_EXPORT
#endif
