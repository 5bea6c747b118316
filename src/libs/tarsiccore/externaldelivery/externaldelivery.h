#pragma once

#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <memory>
#include <string>

class RequestDataHelper;

// The infrared configuration of a terminal. The terminal side of these operations does not
// exist yet: each answers its callback once, at once, with ERR_UNKNOWN_TYPE, so that a caller
// (a blocking one above all) is never left waiting. Start-up does not create this class.
class TARSIC_EXPORT ExternalDelivery : public IModule {
public:
    ExternalDelivery(ITarsicRequester& requester, IDataManager& dataManager);
    ~ExternalDelivery() override;
    ExternalDelivery(const ExternalDelivery&) = delete;
    ExternalDelivery& operator=(const ExternalDelivery&) = delete;

    void getInfraredConfig(const std::string& json, ResultCallback callback);
    void setInfraredConfig(const std::string& json, ResultCallback callback);

private:
    std::shared_ptr<RequestDataHelper> m_requestHelper;
};
