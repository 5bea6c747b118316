#pragma once

// Layout templates of the program editor and media thumbnails.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// One area of a template. The four geometry values are read through single precision (any
// number or boolean) and held and written as doubles.
struct TemplateData {
    double width = 0.0;
    double height = 0.0;
    double left = 0.0;
    double top = 0.0;
    std::int32_t zindex = 0;
    std::int32_t index = 0;
};
NS_DECLARE_JSON(TemplateData);

// A template's size.
struct TemplateSize {
    std::int32_t height = 400;
    std::int32_t width = 400;
};
NS_DECLARE_JSON(TemplateSize);

// One layout template: its number, areas, size and whether it is built in.
struct Template {
    std::int32_t tplID = 0;
    std::vector<TemplateData> data;
    TemplateSize size;
    bool isSystemTpl = false;
};
NS_DECLARE_JSON(Template);

// One group of template areas.
struct TemplateDataInfo {
    std::vector<TemplateData> data;
};
NS_DECLARE_JSON(TemplateDataInfo);

// The numbers of the templates to delete.
struct TemplateId {
    std::vector<std::int32_t> tplID;
};
NS_DECLARE_JSON(TemplateId);

// A template to add: its area groups and its size.
struct TemplateInfo {
    std::vector<TemplateDataInfo> data;
    TemplateSize size;
};
NS_DECLARE_JSON(TemplateInfo);

// A template list.
struct Templates {
    std::vector<Template> templates;
};
NS_DECLARE_JSON(Templates);

// A media thumbnail: identifier, size, file name, MD5 sum and address.
struct ThumbnailInfo {
    std::string id;
    std::int32_t size = 0;
    std::string fileName;
    std::string md5;
    std::string url;
};
NS_DECLARE_JSON(ThumbnailInfo);

} // namespace ns
