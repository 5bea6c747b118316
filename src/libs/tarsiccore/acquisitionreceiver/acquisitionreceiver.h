#pragma once

#include "imodule/imodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// Collectors of periodic or one-off status reports. A collector's reports all reach the
// callback of the operation that added it, until a removal ends the collection.
class TARSIC_EXPORT AcquisitionReceiver : public IModule {
public:
    AcquisitionReceiver(ITarsicRequester& requester, IDataManager& dataManager);
    ~AcquisitionReceiver() override;
    AcquisitionReceiver(const AcquisitionReceiver&) = delete;
    AcquisitionReceiver& operator=(const AcquisitionReceiver&) = delete;

    // The terminal operations of acquisitionreceiver/acquisitionreceiveroperations.def.
#define TERMINAL_OPERATION TARSIC_DECLARE_TERMINAL_OPERATION
#define TERMINAL_OPERATION_BUILT TARSIC_DECLARE_TERMINAL_OPERATION
#include "acquisitionreceiver/acquisitionreceiveroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
};
