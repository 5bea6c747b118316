/*
 * Binds the brightness-mode, policy and environment-brightness records to their JSON keys.
 */
#include "records/brightness/brightnessrecords.h"

#include "records/engine/recordengine.h"

// Only "mode" must be present; "type" and "source" keep their values when absent.
NS_RECORD(BrightnessAdjustModeInfo, absentAsNull, NS_FIELD(type, optional),
    NS_FIELD(source, optional), NS_FIELD(mode, required));

NS_RECORD(BrightnessAdjustMode, absentAsNull, NS_FIELD(sn, required),
    NS_FIELD(brightnessAdjustModeInfo, required));

NS_RECORD(DataResponse0x99, absentAsNull, NS_FIELD(source, required), NS_FIELD(enable, optional),
    NS_FIELD(conditions, optional), NS_FIELD(segmentConfig, optional).writeIf([](const Rec& r) {
        // This condition concerns writing; on reading, "segmentConfig" is simply an optional key.
        return !r.segmentConfig.segments.empty();
    }),
    NS_FIELD(timeStamp, optional));

NS_RECORD(GetEnvironmentBrightnessInfo, absentAsNull, NS_FIELD(sn, required));

NS_RECORD(GetEnvironmentBrightnessReturnData, absentAsNull, NS_FIELD(value, required));
