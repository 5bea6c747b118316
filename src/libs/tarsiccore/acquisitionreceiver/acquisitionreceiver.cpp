#include "acquisitionreceiver/acquisitionreceiver.h"

#include "records/collector/collectorrecords.h"
#include "tcp/encswhat.h"

AcquisitionReceiver::AcquisitionReceiver(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

AcquisitionReceiver::~AcquisitionReceiver() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(AcquisitionReceiver, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...)                                                              \
    TARSIC_DEFINE_BUILT_OPERATION(AcquisitionReceiver, __VA_ARGS__)
#include "acquisitionreceiver/acquisitionreceiveroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
