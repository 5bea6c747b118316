/*
 * Turns a raw finish request into compact JSON and defines the StatusCollector operations through
 * the operation table.
 */
#include "statuscollector/statuscollector.h"

#include "records/collector/collectorrecords.h"
#include "tcp/encswhat.h"

namespace {

std::string pickerKinds(const ns::FinishPickRawRequest& request, const std::string&)
{
    ns::FinishPickRequest finish;
    // Only the type is carried over, as one list entry; other fields keep their defaults.
    finish.type.push_back(request.type);
    return oprow::compactJson(finish);
}

} // namespace

#define TARSIC_OPERATIONS_MODULE StatusCollector
#define TARSIC_OPERATIONS "statuscollector/statuscollectoroperations.def"
#include "operationtable/defineoperations.inc"
