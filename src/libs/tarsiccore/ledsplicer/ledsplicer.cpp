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

#define TARSIC_OPERATIONS_MODULE LEDSplicer
#define TARSIC_OPERATIONS "ledsplicer/ledspliceroperations.def"
#include "operationtable/defineoperations.inc"
