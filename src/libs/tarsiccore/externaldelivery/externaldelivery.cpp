/*
 * Answers both infrared operations with the same refusal, given on the caller's thread before the
 * call returns. The request text is not read and no terminal is contacted. Control goes from
 * either method straight to one helper, which logs the operation's name and skips an empty
 * callback.
 */
#include "externaldelivery/externaldelivery.h"

#include "errortext/errortext.h"
#include "spdlogger/spdlogger.h"
#include "requestdatahelper/requestdatahelper.h"

namespace {

void refuse(const char* operation, const ResultCallback& callback)
{
    TLOG_WARN("ExternalDelivery::{} is not supported", operation);
    if (!callback)
        return;
    callback(ERR_UNKNOWN_TYPE, "infrared configuration is not supported");
}

} // namespace

ExternalDelivery::ExternalDelivery(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
    , m_requestHelper(std::make_shared<RequestDataHelper>(requester, dataManager))
{
}

ExternalDelivery::~ExternalDelivery() = default;

void ExternalDelivery::getInfraredConfig(const std::string&, ResultCallback callback)
{
    refuse("getInfraredConfig", callback);
}

void ExternalDelivery::setInfraredConfig(const std::string&, ResultCallback callback)
{
    refuse("setInfraredConfig", callback);
}
