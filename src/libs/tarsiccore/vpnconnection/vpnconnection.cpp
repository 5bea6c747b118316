/*
 * Wraps a VPN request in the task document that carries it, then expands the module's operation
 * table.
 */
#include "vpnconnection/vpnconnection.h"

#include "tarsiccorecommon/tarsiccorecommon.h"

#include "records/vpn/vpnrecords.h"
#include "tcp/encswhat.h"

namespace {

// The VPN task keeps its data under "taskArray" and takes the host's action.
ns::VPNRequestDataFor0x99 vpnRequest(const ns::VPNRequestFor0x99& request)
{
    // The document holds exactly one task: action and data come from the request, while type,
    // order id and source are filled in here.
    ns::VPNTaskArrayFor0x99 task;
    task.type = keyedkey::VPN;
    task.orderId = -1;
    task.action = request.action;
    task.taskArray = request.data;
    ns::VPNRequestDataFor0x99 document;
    document.source = TarsicCoreCommon::getSource();
    document.taskArray.push_back(std::move(task));
    return document;
}

} // namespace

#define TARSIC_OPERATIONS_MODULE VPNConnection
#define TARSIC_OPERATIONS "vpnconnection/vpnconnectionoperations.def"
#include "operationtable/defineoperations.inc"
