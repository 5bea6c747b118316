#include "sensor/sensor.h"

#include "records/sensor/sensorrecords.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include <utility>

namespace {

// The sensor-support read is written here, not by the keyed helper: its task carries the
// request's sensor settings (the defaults when it has none) and no "orderId".
std::string sensorSupportQuery(const ns::SensorDataInfo& request)
{
    ns::SensorTaskArray task;
    task.type = keyedkey::SUPPORT_SENSOR_INFO;
    task.action = ACTION_GET;
    task.data = request.taskInfo;
    ns::SensorRequest query;
    query.source = TarsicCoreCommon::getSource();
    query.taskArray.push_back(std::move(task));
    return oprow::compactJson(query);
}

} // namespace

#define TARSIC_OPERATIONS_MODULE Sensor
#define TARSIC_OPERATIONS "sensor/sensoroperations.def"
#include "operationtable/defineoperations.inc"
