#include "ledsplicer/ledsplicer.h"

#include "datamanager/tarsicfieldname.h"
#include "records/login/loginrecords.h"
#include "records/screenattribute/screenattributerecords.h"
#include "tcp/encswhat.h"

namespace {

// The terminal's place in the mosaic is kept before the terminal is asked.
struct StoreMosaicBeforeSend {
    static void beforeSend(const ns::SpliceData& request, const std::string&, IDataManager& store)
    {
        ns::ScreenMosaicInfo mosaic;
        mosaic.order = request.spliceInfo.order;
        mosaic.videoSource = request.spliceInfo.videoSource;
        store.setStringWithSN(
            request.sn, TarsicFieldName::screenMosaicInfo, oprow::compactJson(mosaic));
    }
};

} // namespace

LEDSplicer::LEDSplicer(
    ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient)
    : IModule(requester, dataManager)
    , m_ftpClient(ftpClient)
{
}

LEDSplicer::~LEDSplicer() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(LEDSplicer, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(LEDSplicer, __VA_ARGS__)
#include "ledsplicer/ledspliceroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
