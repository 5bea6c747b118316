/*
 * Ties the template records to their JSON keys through field lists. TemplateData alone spells out
 * its reader and writer, because its geometry is narrowed to float on reading but written from the
 * stored double.
 */
#include "records/template/templaterecords.h"

#include "records/engine/recordengine.h"

#include <string_view>

namespace {

// A geometry value of a template area: read as a float (numbers and booleans), kept as double.
void readSinglePrecision(const nlohmann::json& j, std::string_view key, double& member)
{
    if (!j.is_object())
        return;
    // get_ptr gives null for any other kind of value, so the is_object test has to come first.
    const auto& object = *j.get_ptr<const nlohmann::json::object_t*>();
    const auto it = object.find(key);
    if (it == object.end())
        return;
    // Reading into a local keeps the member unchanged if readValue throws. A 0.1 ends up as about
    // 0.100000001 in the double.
    float value = 0.0f;
    ns::rec::readValue(it->second, value);
    member = value;
}

} // namespace

// The fields marked none are still written, but their reading is left to readSinglePrecision.
NS_FIELDS(TemplateData, NS_FIELD(width, none), NS_FIELD(height, none), NS_FIELD(left, none),
    NS_FIELD(top, none), NS_FIELD(zindex, optional), NS_FIELD(index, optional));

void ns::from_json(const nlohmann::json& j, ns::TemplateData& value)
{
    readSinglePrecision(j, ns::keys::width, value.width);
    readSinglePrecision(j, ns::keys::height, value.height);
    readSinglePrecision(j, ns::keys::left, value.left);
    readSinglePrecision(j, ns::keys::top, value.top);
    ns::rec::readFields<ns::rec::Family::absentFails>(j, value, NS_FIELDS_OF(TemplateData));
}

void ns::to_json(nlohmann::json& j, const ns::TemplateData& value)
{
    ns::rec::writeFields(j, value, NS_FIELDS_OF(TemplateData));
}
NS_APPEND_JSON_FROM_FIELDS(TemplateData);

// Both keys are required, so the defaults of 400 survive only where a whole "size" is absent.
NS_RECORD(TemplateSize, absentFails, NS_FIELD(height, required), NS_FIELD(width, required));

NS_RECORD(Template, absentFails, NS_FIELD(tplID, optional), NS_FIELD(data, optional),
    NS_FIELD(size, optional), NS_FIELD(isSystemTpl, optional));

NS_RECORD(TemplateDataInfo, absentFails, NS_FIELD(data, optional));

NS_RECORD(TemplateId, absentFails, NS_FIELD(tplID, optional));

NS_RECORD(TemplateInfo, absentFails, NS_FIELD(data, optional), NS_FIELD(size, optional));

NS_RECORD(Templates, absentFails, NS_FIELD(templates, optional));

NS_RECORD(ThumbnailInfo, absentFails, NS_FIELD(id, optional), NS_FIELD(size, optional),
    NS_FIELD(fileName, optional), NS_FIELD(md5, optional), NS_FIELD(url, optional));
