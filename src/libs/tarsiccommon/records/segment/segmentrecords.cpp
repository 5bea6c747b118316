/*
 * Maps the brightness segment tables and timed conditions to JSON, in a fractional and a
 * whole-number form. What is left out on writing is optional on reading, so a written table can be
 * read back. A missing optional key does not clear its field, so a record that is reused keeps its
 * old segments.
 */
#include "records/segment/segmentrecords.h"

#include "records/engine/recordengine.h"

namespace {

// -1 marks an optical-failure brightness that was never set; anything else, NaN included, is
// sent.
bool opticalFailureSet(const ns::OpticalFailureInfo& info)
{
    return !(info.screenBrightness == -1.0);
}

bool opticalFailureSet(const ns::OpticalFailureInfoInt& info)
{
    // Zero counts as set and is sent; just -1 is held back.
    return info.screenBrightness != -1;
}

} // namespace

NS_RECORD(Segments, absentFails, NS_FIELD(environmentBrightness, required),
    NS_FIELD(screenBrightness, required));

NS_RECORD(SegmentsInt, absentFails, NS_FIELD(environmentBrightness, required),
    NS_FIELD(screenBrightness, required));

// The conditions act on writing alone. A table with one argument, no segments and a brightness of
// -1 is written with "args" as its single key.
NS_RECORD(SegmentConfig, absentFails, NS_FIELD(args, required),
    NS_FIELD(segments, optional).writeIf([](const Rec& r) { return !r.segments.empty(); }),
    NS_FIELD(opticalFailureInfo, optional).writeIf([](const Rec& r) {
        return opticalFailureSet(r.opticalFailureInfo);
    }));

NS_RECORD(SegmentConfigInt, absentFails, NS_FIELD(args, required),
    NS_FIELD(segments, optional).writeIf([](const Rec& r) { return !r.segments.empty(); }),
    NS_FIELD(opticalFailureInfo, optional).writeIf([](const Rec& r) {
        // The argument's type picks the whole-number overload of the check.
        return opticalFailureSet(r.opticalFailureInfo);
    }));

// Here a missing needed key is read as null, whereas the segment tables above report it as
// missing. The cron list, times and arguments have no write condition, so they are written even
// when empty.
NS_RECORD(Conditions, absentAsNull, NS_FIELD(type, required), NS_FIELD(cron, optional),
    NS_FIELD(startTime, optional), NS_FIELD(endTime, optional), NS_FIELD(args, optional),
    NS_FIELD(segments, optional).writeIf([](const Rec& r) { return !r.segments.empty(); }),
    NS_FIELD(opticalFailureInfo, optional).writeIf([](const Rec& r) {
        return opticalFailureSet(r.opticalFailureInfo);
    }),
    NS_FIELD(enable, required));

NS_RECORD(ConditionsInt, absentAsNull, NS_FIELD(type, required), NS_FIELD(cron, optional),
    NS_FIELD(startTime, optional), NS_FIELD(endTime, optional), NS_FIELD(args, optional),
    NS_FIELD(segments, optional).writeIf([](const Rec& r) { return !r.segments.empty(); }),
    NS_FIELD(opticalFailureInfo, optional).writeIf([](const Rec& r) {
        return opticalFailureSet(r.opticalFailureInfo);
    }),
    NS_FIELD(enable, required));

NS_RECORD(BrightnessPolicyInfo, absentAsNull, NS_FIELD(isSupportCompleteCron, required));

// Each condition and the segment table are written by their own records above, so the rules for
// leaving out keys hold inside a policy too.
NS_RECORD(BrightnessAdjustDataDetail, absentAsNull, NS_FIELD(enable, required),
    NS_FIELD(conditions, required), NS_FIELD(segmentConfig, required),
    NS_FIELD(timeStamp, required));
