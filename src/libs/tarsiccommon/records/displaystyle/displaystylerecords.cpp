/*
 * Defines the JSON functions of the display style records from their field lists. Every key is
 * optional, so an absent key, or a source that is no object, leaves the members at their present
 * values, and the absentFails family never comes into play. A nested record that is present is
 * built fresh and then moved in.
 */
#include "records/displaystyle/displaystylerecords.h"

#include "records/engine/recordengine.h"

NS_FIELDS(Animation, NS_FIELD(type, optional), NS_FIELD(duration, optional));

void ns::from_json(const nlohmann::json& j, Animation& value)
{
    rec::readFields<rec::Family::absentFails>(j, value, NS_FIELDS_OF(Animation));
}

// Replaces the target with an object of exactly the two keys, whatever it held before.
void ns::to_json(nlohmann::json& j, const Animation& value)
{
    // Filling a separate object lets any target be replaced; writing straight into an array or
    // text would raise 305.
    nlohmann::json out = nlohmann::json::object();
    rec::writeFields(out, value, NS_FIELDS_OF(Animation));
    j = std::move(out);
}
// The text goes through the hand-written to_json, so both outputs stay alike if that function
// changes.
NS_APPEND_JSON_BY_TREE(Animation);

NS_RECORD(PageSwitchAttributes, absentFails, NS_FIELD(inAnimation, optional),
    NS_FIELD(remainDuration, optional));

NS_RECORD(ScrollEffect, absentFails, NS_FIELD(speed, optional), NS_FIELD(animation, optional),
    NS_FIELD(headTailSpacing, optional), NS_FIELD(isHeadTail, optional),
    NS_FIELD(speedByPixelEnable, optional));

NS_RECORD(ScrollAttributes, absentFails, NS_FIELD(effects, optional));

// Both attribute groups are written whatever type says, as no field has a write condition.
NS_RECORD(DisplayStyle, absentFails, NS_FIELD(type, optional), NS_FIELD(singleLine, optional),
    NS_FIELD(pageSwitchAttributes, optional), NS_FIELD(scrollAttributes, optional));

NS_RECORD(Effects, absentFails, NS_FIELD(animation, optional), NS_FIELD(speed, optional),
    NS_FIELD(speedByPixelEnable, optional), NS_FIELD(isHeadTail, optional),
    NS_FIELD(headTailSpacing, optional));

NS_RECORD(LayoutStyles, absentFails, NS_FIELD(type, optional),
    NS_FIELD(horizontalAlignment, optional), NS_FIELD(verticalAlignment, optional),
    NS_FIELD(proportion, optional));

NS_RECORD(Background, absentFails, NS_FIELD(color, optional));

NS_RECORD(
    BackgroundMusic, absentFails, NS_FIELD(isTextSync, optional), NS_FIELD(duration, optional));

NS_RECORD(Area, absentFails, NS_FIELD(country, optional), NS_FIELD(province, optional),
    NS_FIELD(city, optional), NS_FIELD(county, optional), NS_FIELD(cityCode, optional));
