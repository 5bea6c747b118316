#include "lightcontroller/lightcontroller.h"

#include "records/brightnessreply/brightnessreplyrecords.h"
#include "records/ratio/ratiorecords.h"
#include "records/segment/segmentrecords.h"

#include "errortext/errortext.h"
#include "records/brightness/brightnessrecords.h"
#include "records/screenbrightness/screenbrightnessrecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#include <cmath>

namespace {

// The brightness counts by its whole part: 100.9 is taken, 101 is not; NaN never is.
unsigned short checkBrightness(const ns::ScreenBrightness& request)
{
    const float ratio = std::trunc(request.screenBrightnessInfo.ratio);
    if (ratio >= 0.0f && ratio <= 100.0f)
        return 0;
    TLOG_ERROR("LightController::setScreenBrightness value range error!");
    return ERR_VALUE_RANGE;
}

std::string adjustModeOfThisSdk(const ns::BrightnessAdjustMode& request, const std::string&)
{
    ns::BrightnessAdjustModeInfo info = request.brightnessAdjustModeInfo;
    info.type = "SCREEN_BRIGHTNESS";
    info.source = TarsicCoreCommon::getSource();
    return oprow::compactJson(info);
}

// True when a "screenBrightness" anywhere in the value is a fractional number.
bool hasFractionalBrightness(const nlohmann::json& value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "screenBrightness" && it.value().is_number_float())
                return true;
            if (hasFractionalBrightness(it.value()))
                return true;
        }
    } else if (value.is_array()) {
        for (const nlohmann::json& element : value)
            if (hasFractionalBrightness(element))
                return true;
    }
    return false;
}

template <class Detail> void readPolicy(const nlohmann::json& request, PreparedRequest& out)
{
    Detail detail;
    ns::from_json(request, detail);
    out.sn = detail.sn;
    out.payload = oprow::compactJson(detail.taskInfo);
}

// A policy whose screen brightness values carry fractions is read in the fractional form; any
// other in the whole-number form, so that the terminal gets whole numbers.
void buildBrightnessPolicy(const std::string& json, PreparedRequest& out, IDataManager&)
{
    const nlohmann::json request = nlohmann::json::parse(json);
    const auto task = request.is_object() ? request.find("taskInfo") : request.end();
    if (task != request.end() && hasFractionalBrightness(*task))
        readPolicy<ns::ScreenBrightnessPolicyDetail>(request, out);
    else
        readPolicy<ns::ScreenBrightnessPolicyDetailInt>(request, out);
}

} // namespace

#define TARSIC_OPERATIONS_MODULE LightController
#define TARSIC_OPERATIONS "lightcontroller/lightcontrolleroperations.def"
#include "operationtable/defineoperations.inc"
