#include "programeditor/templatestore.h"

#include "layouttemplates/layouttemplates.h"
#include "records/keys/recordkeys.h"
#include "records/programedit/programeditrecords.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace {

// The text the host has always seen for a request without a layout.
constexpr const char* kNoLayout = "invalid vector<T> subscript";

bool hasTemplate(std::int32_t id, const std::vector<ns::Template>& list)
{
    return std::any_of(
        list.begin(), list.end(), [id](const ns::Template& t) { return t.tplID == id; });
}

} // namespace

TemplateStore::TemplateStore(IDataManager& store)
    : m_store(store)
{
}

std::optional<ns::Templates> TemplateStore::parseStore(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    ns::Templates list;
    jsonToStruct(text, list);
    return list;
}

bool TemplateStore::writeStore(IDataManager& store, const ns::Templates& list)
{
    return store.setString(TarsicFieldName::PROGRAMTEMPLATE, structToJson(list));
}

std::int32_t TemplateStore::nextTemplateID(const ns::Templates& list)
{
    return list.templates.empty() ? 1 : list.templates.back().tplID + 1;
}

ns::Template TemplateStore::customerTemplate(std::int32_t tplID, const ns::TemplateInfo& info)
{
    if (info.data.empty())
        throw std::out_of_range(kNoLayout);
    ns::Template t;
    t.tplID = tplID;
    t.data = info.data.front().data;
    t.size = info.size;
    t.isSystemTpl = false;
    return t;
}

OperationReply TemplateStore::addTpl(const std::string& json)
{
    TLOG_INFO("EditProgram::addTpl start addTpl");
    ns::TemplateInfo info;
    jsonToStruct(json, info);
    std::lock_guard<std::mutex> lock(LayoutTemplates::storeMutex());
    std::optional<ns::Templates> list
        = parseStore(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE));
    // Checked before the store, as the host has always seen it: no layout is code 1 even
    // without a store.
    ns::Template added = customerTemplate(list ? nextTemplateID(*list) : 1, info);
    if (!list) {
        TLOG_ERROR("addTpl failed");
        return OperationReply::of(ERR_PROGRAMTEMPLATE_DATABASE_EMPTY);
    }
    ns::ResponseTemplateId reply;
    reply.tplID = added.tplID;
    list->templates.push_back(std::move(added));
    if (!writeStore(m_store, *list))
        return OperationReply::of(ERR_INSERT_DATA_FAIL);
    return OperationReply::data(structToJson(reply));
}

OperationReply TemplateStore::editTpl(const std::string& json)
{
    TLOG_INFO("EditProgram::editTpl start editTpl");
    const nlohmann::json value = nlohmann::json::parse(json);
    ns::Template request;
    ns::from_json(value, request);
    // A request without tplID matches no template.
    const bool named = value.is_object() && value.contains(ns::keys::tplID);
    std::lock_guard<std::mutex> lock(LayoutTemplates::storeMutex());
    std::optional<ns::Templates> list
        = parseStore(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE));
    if (!list) {
        TLOG_ERROR("editTpl failed");
        return OperationReply::of(ERR_PROGRAMTEMPLATE_DATABASE_EMPTY);
    }
    auto it = std::find_if(list->templates.begin(), list->templates.end(),
        [&](const ns::Template& t) { return t.tplID == request.tplID; });
    if (!named || it == list->templates.end())
        return OperationReply::of(ERR_TEMPLATEID_IS_ERROR);
    it->data = request.data;
    it->size = request.size;
    if (!writeStore(m_store, *list))
        return OperationReply::of(ERR_INSERT_DATA_FAIL);
    return OperationReply::success();
}

OperationReply TemplateStore::deleteTpl(const std::string& json)
{
    TLOG_INFO("EditProgram::deleteTpl start deleteTpl");
    ns::TemplateId request;
    jsonToStruct(json, request);
    std::lock_guard<std::mutex> lock(LayoutTemplates::storeMutex());
    std::optional<ns::Templates> list
        = parseStore(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE));
    if (!list) {
        TLOG_ERROR("deleteTpl failed");
        return OperationReply::of(ERR_PROGRAMTEMPLATE_DATABASE_EMPTY);
    }
    for (std::int32_t id : request.tplID) {
        if (!hasTemplate(id, list->templates))
            continue;
        list->templates.erase(std::remove_if(list->templates.begin(), list->templates.end(),
                                  [id](const ns::Template& t) { return t.tplID == id; }),
            list->templates.end());
    }
    if (!writeStore(m_store, *list))
        return OperationReply::of(ERR_INSERT_DATA_FAIL);
    return OperationReply::success();
}

OperationReply TemplateStore::getCustomerTpl()
{
    TLOG_INFO("EditProgram::getCustomerTpl start getCustomerTpl");
    std::optional<ns::Templates> list;
    {
        std::lock_guard<std::mutex> lock(LayoutTemplates::storeMutex());
        list = parseStore(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE));
    }
    if (!list) {
        TLOG_ERROR("getCustomerTpl failed");
        return OperationReply::of(ERR_PROGRAMTEMPLATE_DATABASE_EMPTY);
    }
    list->templates.erase(std::remove_if(list->templates.begin(), list->templates.end(),
                              [](const ns::Template& t) { return t.isSystemTpl; }),
        list->templates.end());
    return OperationReply::data(structToJson(*list));
}

OperationReply TemplateStore::setSystemTplInfo(const std::string& json)
{
    std::lock_guard<std::mutex> lock(LayoutTemplates::storeMutex());
    if (!LayoutTemplates::setSystemTplInfo(m_store, json))
        return OperationReply::of(ERR_INSERT_DATA_FAIL);
    return OperationReply::success();
}

void TemplateStore::adaptSystemTpl()
{
    std::lock_guard<std::mutex> lock(LayoutTemplates::storeMutex());
    LayoutTemplates::adaptSystemTpl(m_store);
}

std::optional<std::vector<ns::TemplateData>> TemplateStore::windowsOf(std::int32_t tplID)
{
    std::optional<ns::Templates> list;
    {
        std::lock_guard<std::mutex> lock(LayoutTemplates::storeMutex());
        list = parseStore(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE));
    }
    if (!list)
        return std::nullopt;
    std::vector<ns::TemplateData> windows;
    for (const ns::Template& t : list->templates)
        if (t.tplID == tplID)
            windows.insert(windows.end(), t.data.begin(), t.data.end());
    if (windows.empty())
        return std::nullopt;
    return windows;
}
