#include "playlogger/playlogger.h"

#include "tcp/encswhat.h"

namespace {

constexpr unsigned short WHAT_PLAY_LOG = 53;

} // namespace

#define TARSIC_OPERATIONS_MODULE PlayLogger
#define TARSIC_OPERATIONS "playlogger/playloggeroperations.def"
#include "operationtable/defineoperations.inc"
