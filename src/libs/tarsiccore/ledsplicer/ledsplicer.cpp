#include "ledsplicer/ledsplicer.h"

#include "datamanager/tarsicfieldname.h"
#include "errortext/errortext.h"
#include "records/login/loginrecords.h"
#include "records/screenattribute/screenattributerecords.h"
#include "tcp/encswhat.h"

namespace {

// The terminal's place in the mosaic is kept before the terminal is asked, in the terminal's
// row while it is stored; when the store does not take it, the terminal is not asked and the
// store's failure is answered.
struct StoreMosaicBeforeSend {
    static unsigned short beforeSend(
        const ns::SpliceData& request, const std::string&, IDataManager& store)
    {
        ns::ScreenMosaicInfo mosaic;
        mosaic.order = request.spliceInfo.order;
        mosaic.videoSource = request.spliceInfo.videoSource;
        const std::string text = oprow::compactJson(mosaic);
        const IDataManager::StoreResult result
            = store.change("SetSpliceInfo", [&](StoreChange& change) {
                  return change.changeTerminal(
                      request.sn, {{TarsicFieldName::screenMosaicInfo, text}});
              });
        return result == IDataManager::StoreResult::failed
            ? static_cast<unsigned short>(ERR_INSERT_DATA_FAIL)
            : 0;
    }
};

} // namespace

#define TARSIC_OPERATIONS_MODULE LEDSplicer
#define TARSIC_OPERATIONS "ledsplicer/ledspliceroperations.def"
#include "operationtable/defineoperations.inc"
