/*
 * Binds the placement, schedule and border records to JSON, with every key optional on reading.
 * Most records get both directions from one field list. Constraint and Layout share that way of
 * reading, but their writers go through replaceWith, so that nothing the target held before
 * remains.
 */
#include "records/placement/placementrecords.h"

#include "records/engine/recordengine.h"

namespace {

// Writes a record into a new object and puts that in place of whatever the target held.
template <class R, class Fields>
void replaceWith(nlohmann::json& j, const R& record, const Fields& fields)
{
    // Filling a separate object drops old keys: a target of {"a":1} ends up with just x, y, width
    // and height for a Layout. The target is assigned last, so it keeps its old value if writing a
    // field throws.
    nlohmann::json out = nlohmann::json::object();
    ns::rec::writeFields(out, record, fields);
    j = std::move(out);
}

} // namespace

NS_RECORD(WidgetLayout, absentFails, NS_FIELD(x, optional), NS_FIELD(y, optional),
    NS_FIELD(width, optional), NS_FIELD(height, optional));

NS_FIELDS(Constraint, NS_FIELD(startTime, optional), NS_FIELD(cron, optional),
    NS_FIELD(endTime, optional));

void ns::from_json(const nlohmann::json& j, Constraint& value)
{
    rec::readFields<rec::Family::absentFails>(j, value, NS_FIELDS_OF(Constraint));
}

void ns::to_json(nlohmann::json& j, const Constraint& value)
{
    replaceWith(j, value, NS_FIELDS_OF(Constraint));
}
NS_APPEND_JSON_BY_TREE(Constraint);

NS_RECORD(EffectsofBorder, absentFails, NS_FIELD(animation, optional),
    NS_FIELD(isHeadTail, optional), NS_FIELD(speed, optional), NS_FIELD(headTailSpacing, optional),
    NS_FIELD(speedByPixelEnable, optional));

// Optional keys apply inside the nested effects too: read into a fresh border,
// {"effects":{"speed":3}} gives speed 3 and keeps the animation "CLOCK_WISE".
NS_RECORD(SDKBorder, absentFails, NS_FIELD(name, optional), NS_FIELD(borderThickness, optional),
    NS_FIELD(cornerRadius, optional), NS_FIELD(backgroundColor, optional),
    NS_FIELD(style, optional), NS_FIELD(effects, optional));

NS_RECORD(Border, absentFails, NS_FIELD(foregroundColor, optional),
    NS_FIELD(backgroundColor, optional), NS_FIELD(width, optional),
    NS_FIELD(borderSource, optional), NS_FIELD(originalBorderSource, optional),
    NS_FIELD(TempBorderBackgroud, optional), NS_FIELD(style, optional),
    NS_FIELD(styleForPlenta, optional), NS_FIELD(effects, optional));

NS_FIELDS(Layout, NS_FIELD(x, optional), NS_FIELD(y, optional), NS_FIELD(width, optional),
    NS_FIELD(height, optional));

// Keys that are absent leave their members alone, so reading {"x":5} into a layout of width 100
// keeps the 100.
void ns::from_json(const nlohmann::json& j, Layout& value)
{
    rec::readFields<rec::Family::absentFails>(j, value, NS_FIELDS_OF(Layout));
}

void ns::to_json(nlohmann::json& j, const Layout& value)
{
    replaceWith(j, value, NS_FIELDS_OF(Layout));
}
NS_APPEND_JSON_BY_TREE(Layout);

NS_RECORD(DisplayRect, absentFails, NS_FIELD(x, optional), NS_FIELD(y, optional),
    NS_FIELD(width, optional), NS_FIELD(height, optional));

NS_RECORD(Window, absentFails, NS_FIELD(id, optional), NS_FIELD(height, optional),
    NS_FIELD(width, optional));

NS_RECORD(Condition, absentFails, NS_FIELD(cron, optional), NS_FIELD(enable, optional));
