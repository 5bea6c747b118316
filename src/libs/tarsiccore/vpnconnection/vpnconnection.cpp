#include "vpnconnection/vpnconnection.h"

#include "records/vpn/vpnrecords.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE VPNConnection
#define TARSIC_OPERATIONS "vpnconnection/vpnconnectionoperations.def"
#include "operationtable/defineoperations.inc"
