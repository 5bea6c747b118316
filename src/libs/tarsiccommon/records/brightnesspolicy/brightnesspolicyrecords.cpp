/*
 * Ties the members of both records to their JSON keys, with a write condition on the segment list
 * and the optical-failure setting.
 */
#include "records/brightnesspolicy/brightnesspolicyrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(PolicyBrightnessResponseConditions, absentFails, NS_FIELD(type, required),
    NS_FIELD(cron, optional), NS_FIELD(startTime, optional), NS_FIELD(endTime, optional),
    NS_FIELD(args, optional),
    NS_FIELD(segments, optional).writeIf([](const Rec& r) { return !r.segments.empty(); }),
    NS_FIELD(opticalFailureInfo, optional).writeIf([](const Rec& r) {
        // The exact comparison works because -1.0 has an exact floating-point form; a brightness
        // of 0 counts as set and is written.
        return r.opticalFailureInfo.screenBrightness != -1.0;
    }),
    NS_FIELD(enable, required));

NS_RECORD(PolicyBrightnessResponseSegmentConfig, absentFails, NS_FIELD(args, required),
    NS_FIELD(segments, optional).writeIf([](const Rec& r) { return !r.segments.empty(); }),
    NS_FIELD(opticalFailureInfo, optional).writeIf([](const Rec& r) {
        return r.opticalFailureInfo.screenBrightness != -1;
    }));
