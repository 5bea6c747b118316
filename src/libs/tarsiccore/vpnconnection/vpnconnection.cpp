#include "vpnconnection/vpnconnection.h"

#include "records/vpn/vpnrecords.h"
#include "tcp/encswhat.h"

VPNConnection::VPNConnection(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

VPNConnection::~VPNConnection() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(VPNConnection, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(VPNConnection, __VA_ARGS__)
#include "vpnconnection/vpnconnectionoperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
