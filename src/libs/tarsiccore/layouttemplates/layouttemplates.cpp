#include "layouttemplates/layouttemplates.h"

#include "logmask/logtext.h"
#include "records/template/templaterecords.h"
#include "spdlogger/spdlogger.h"

#include <nlohmann/json.hpp>

namespace {

// Written exactly so: keys in this order, no blanks, integers without a decimal point and the
// first two widths of the three-column layout with four digits.
const char* const kDefaultDocument
    = R"({"data":[)"
      R"({"data":[{"width":1,"height":1,"left":0,"top":0,"zindex":0,"index":0}]},)"
      R"({"data":[{"width":0.5,"height":1,"left":0,"top":0,"zindex":0,"index":0},)"
      R"({"width":0.5,"height":1,"left":0.5,"top":0,"zindex":1,"index":1}]},)"
      R"({"data":[{"width":1,"height":0.5,"left":0,"top":0,"zindex":0,"index":0},)"
      R"({"width":1,"height":0.5,"left":0,"top":0.5,"zindex":1,"index":1}]},)"
      R"({"data":[{"width":0.3333,"height":1,"left":0,"top":0,"zindex":0,"index":0},)"
      R"({"width":0.3333,"height":1,"left":0.333333,"top":0,"zindex":1,"index":1},)"
      R"({"width":0.333333,"height":1,"left":0.666666,"top":0,"zindex":2,"index":2}]},)"
      R"({"data":[{"width":1,"height":0.333333,"left":0,"top":0,"zindex":0,"index":0},)"
      R"({"width":1,"height":0.333333,"left":0,"top":0.333333,"zindex":1,"index":1},)"
      R"({"width":1,"height":0.333333,"left":0,"top":0.666666,"zindex":2,"index":2}]},)"
      R"({"data":[{"width":0.5,"height":0.5,"left":0,"top":0,"zindex":0,"index":0},)"
      R"({"width":0.5,"height":0.5,"left":0.5,"top":0,"zindex":1,"index":1},)"
      R"({"width":0.5,"height":0.5,"left":0,"top":0.5,"zindex":2,"index":2},)"
      R"({"width":0.5,"height":0.5,"left":0.5,"top":0.5,"zindex":3,"index":3}]}]})";

std::string storeText(const ns::Templates& list)
{
    nlohmann::json j;
    ns::to_json(j, list);
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool adaptable(const ns::Template& t)
{
    return t.isSystemTpl && t.data.size() >= 3;
}

// The system templates of an ns::TemplateInfo text; throws the JSON library's exception for
// a text that is not one.
ns::Templates systemTemplates(const std::string& json)
{
    ns::TemplateInfo info;
    ns::from_json(nlohmann::json::parse(json), info);
    ns::Templates list;
    std::int32_t id = 1;
    for (const ns::TemplateDataInfo& layout : info.data) {
        ns::Template t;
        t.tplID = id++;
        t.data = layout.data;
        t.isSystemTpl = true;
        list.templates.push_back(std::move(t));
    }
    return list;
}

// The repair of the stored list inside a change; false (nothing to write) when the store is
// empty or holds no template. A stored text that is no list throws.
bool adaptStored(StoreChange& change)
{
    const std::string text = change.setting(TarsicFieldName::PROGRAMTEMPLATE);
    if (text.empty())
        return false;
    ns::Templates list;
    ns::from_json(nlohmann::json::parse(text), list);
    if (list.templates.empty())
        return false;
    if (list.templates.size() >= 4 && adaptable(list.templates[3])) {
        std::vector<ns::TemplateData>& w = list.templates[3].data;
        w[0].width = w[1].width = w[2].width = 0.333333;
        w[1].left = 0.333333;
        w[2].left = 0.666666;
    }
    if (list.templates.size() >= 5 && adaptable(list.templates[4])) {
        std::vector<ns::TemplateData>& w = list.templates[4].data;
        w[0].height = w[1].height = w[2].height = 0.333333;
        w[1].top = 0.333333;
        w[2].top = 0.666666;
    }
    return change.setSetting(TarsicFieldName::PROGRAMTEMPLATE, storeText(list));
}

} // namespace

const std::string& LayoutTemplates::defaultDocument()
{
    static const std::string text = kDefaultDocument;
    return text;
}

bool LayoutTemplates::setSystemTplInfo(IDataManager& store, const std::string& json)
{
    const std::string text = storeText(systemTemplates(json));
    return store.write("setSystemTplInfo", [&](StoreChange& change) {
        return change.setSetting(TarsicFieldName::PROGRAMTEMPLATE, text);
    });
}

void LayoutTemplates::adaptSystemTpl(IDataManager& store)
{
    try {
        if (store.change("adaptSystemTpl", adaptStored) == IDataManager::StoreResult::failed)
            TLOG_ERROR("LayoutTemplates::adaptSystemTpl, the repaired templates are not stored");
    } catch (const std::exception& e) {
        TLOG_ERROR("LayoutTemplates::adaptSystemTpl, store not readable: {}",
            LogText::parseError(e.what()));
    }
}

void LayoutTemplates::installDefaults(IDataManager& store)
{
    try {
        const std::string defaults = storeText(systemTemplates(defaultDocument()));
        // The read, the defaults and the repair are one change: a store that could not be read
        // (busy past its bound) is left as it is, and two programs starting at once install
        // the defaults once.
        const IDataManager::StoreResult result
            = store.change("installDefaults", [&](StoreChange& change) {
                  if (change.setting(TarsicFieldName::PROGRAMTEMPLATE).empty()
                      && !change.setSetting(TarsicFieldName::PROGRAMTEMPLATE, defaults))
                      return false;
                  adaptStored(change);
                  return true;
              });
        if (result == IDataManager::StoreResult::failed)
            TLOG_ERROR(
                "LayoutTemplates: templates not read; the stored templates are left as they are");
    } catch (const std::exception& e) {
        TLOG_ERROR("tarsiccore default templates not installed: {}", LogText::parseError(e.what()));
    }
}
