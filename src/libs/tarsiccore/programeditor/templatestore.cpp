/*
 * Keeps layout templates as one JSON list in a single store setting and answers requests to add,
 * edit, delete and list them. A request that alters the list is parsed first, then handed as a
 * callback to a shared helper that reads the setting, lets the callback change the parsed list and
 * writes the whole list back within one store change. Listing the customer templates and looking
 * up the windows of one template only read the setting. Adding does not create a missing list: it
 * answers with an error, as do the other requests on the list. Work on the system templates is
 * passed on to LayoutTemplates.
 */
#include "programeditor/templatestore.h"

#include "layouttemplates/layouttemplates.h"
#include "records/keys/recordkeys.h"
#include "records/programedit/programeditrecords.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"

#include <algorithm>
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

// Empty text gives nullopt, which callers treat as "no list stored"; a stored list without
// templates is still a list and can be added to.
std::optional<ns::Templates> TemplateStore::parseStore(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    ns::Templates list;
    storedToStruct(text, list);
    return list;
}

// Looks only at the last entry, so the ID is new only while the last entry has the highest one.
// IDs 1, 2, 5 give 6; once 5 is deleted, the next is 3 again.
std::int32_t TemplateStore::nextTemplateID(const ns::Templates& list)
{
    return list.templates.empty() ? 1 : list.templates.back().tplID + 1;
}

// Takes only the first layout of the request and throws std::out_of_range when there is none,
// because front() on an empty vector is undefined.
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

// The callback returns true to have the list written and false to leave the setting alone; its
// reply is used either way. It must return false when the list is nullopt, since the list is
// dereferenced after true.
OperationReply TemplateStore::edit(const char* what, const Edit& edit)
{
    // Made inside the change, answered after it.
    OperationReply reply = OperationReply::success();
    const IDataManager::StoreResult result = m_store.change(what, [&](StoreChange& change) {
        std::optional<ns::Templates> list
            = parseStore(change.setting(TarsicFieldName::PROGRAMTEMPLATE));
        if (!edit(list, reply))
            return false;
        return change.setSetting(TarsicFieldName::PROGRAMTEMPLATE, structToJson(*list));
    });
    // A failed change replaces the callback's reply, so a new template's ID is not reported when
    // the list was not stored.
    if (result == IDataManager::StoreResult::failed)
        return OperationReply::of(ERR_INSERT_DATA_FAIL);
    return reply;
}

OperationReply TemplateStore::addTpl(const std::string& json)
{
    TLOG_INFO("EditProgram::addTpl start addTpl");
    ns::TemplateInfo info;
    jsonToStruct(json, info);
    // The ID is taken inside the change: two programs adding at once get two IDs.
    return edit("addTpl", [&](std::optional<ns::Templates>& list, OperationReply& reply) {
        // Checked before the store, as the host has always seen it: no layout is code 1 even
        // without a store.
        ns::Template added = customerTemplate(list ? nextTemplateID(*list) : 1, info);
        if (!list) {
            TLOG_ERROR("addTpl failed");
            reply = OperationReply::of(ERR_PROGRAMTEMPLATE_DATABASE_EMPTY);
            return false;
        }
        ns::ResponseTemplateId id;
        id.tplID = added.tplID;
        list->templates.push_back(std::move(added));
        reply = OperationReply::data(structToJson(id));
        return true;
    });
}

OperationReply TemplateStore::editTpl(const std::string& json)
{
    TLOG_INFO("EditProgram::editTpl start editTpl");
    // Malformed JSON throws here, before the store change begins.
    const nlohmann::json value = nlohmann::json::parse(json);
    ns::Template request;
    ns::from_json(value, request);
    // A request without tplID matches no template.
    const bool named = value.is_object() && value.contains(ns::keys::tplID);
    return edit("editTpl", [&](std::optional<ns::Templates>& list, OperationReply& reply) {
        if (!list) {
            TLOG_ERROR("editTpl failed");
            reply = OperationReply::of(ERR_PROGRAMTEMPLATE_DATABASE_EMPTY);
            return false;
        }
        auto it = std::find_if(list->templates.begin(), list->templates.end(),
            [&](const ns::Template& t) { return t.tplID == request.tplID; });
        if (!named || it == list->templates.end()) {
            reply = OperationReply::of(ERR_TEMPLATEID_IS_ERROR);
            return false;
        }
        // Only the layout and size are replaced; the ID and the system flag stay as stored.
        it->data = request.data;
        it->size = request.size;
        return true;
    });
}

OperationReply TemplateStore::deleteTpl(const std::string& json)
{
    TLOG_INFO("EditProgram::deleteTpl start deleteTpl");
    ns::TemplateId request;
    jsonToStruct(json, request);
    return edit("deleteTpl", [&](std::optional<ns::Templates>& list, OperationReply& reply) {
        if (!list) {
            TLOG_ERROR("deleteTpl failed");
            reply = OperationReply::of(ERR_PROGRAMTEMPLATE_DATABASE_EMPTY);
            return false;
        }
        // Unknown IDs are skipped, so with 2, 2 the second finds nothing, and the answer is still
        // success.
        for (std::int32_t id : request.tplID) {
            if (!hasTemplate(id, list->templates))
                continue;
            list->templates.erase(std::remove_if(list->templates.begin(), list->templates.end(),
                                      [id](const ns::Template& t) { return t.tplID == id; }),
                list->templates.end());
        }
        return true;
    });
}

OperationReply TemplateStore::getCustomerTpl()
{
    TLOG_INFO("EditProgram::getCustomerTpl start getCustomerTpl");
    std::optional<ns::Templates> list
        = parseStore(m_store.getString(TarsicFieldName::PROGRAMTEMPLATE));
    if (!list) {
        TLOG_ERROR("getCustomerTpl failed");
        return OperationReply::of(ERR_PROGRAMTEMPLATE_DATABASE_EMPTY);
    }
    // Filters the parsed copy only; the stored list keeps its system templates.
    list->templates.erase(std::remove_if(list->templates.begin(), list->templates.end(),
                              [](const ns::Template& t) { return t.isSystemTpl; }),
        list->templates.end());
    return OperationReply::data(structToJson(*list));
}

OperationReply TemplateStore::setSystemTplInfo(const std::string& json)
{
    if (!LayoutTemplates::setSystemTplInfo(m_store, json))
        return OperationReply::of(ERR_INSERT_DATA_FAIL);
    return OperationReply::success();
}

void TemplateStore::adaptSystemTpl()
{
    LayoutTemplates::adaptSystemTpl(m_store);
}

std::optional<std::vector<ns::TemplateData>> TemplateStore::windowsOf(
    StoreRead& store, std::int32_t tplID)
{
    const std::optional<ns::Templates> list
        = parseStore(store.setting(TarsicFieldName::PROGRAMTEMPLATE));
    if (!list)
        return std::nullopt;
    std::vector<ns::TemplateData> windows;
    for (const ns::Template& t : list->templates)
        if (t.tplID == tplID)
            windows.insert(windows.end(), t.data.begin(), t.data.end());
    // An unknown ID and a template without windows give the same nullopt as a missing list.
    if (windows.empty())
        return std::nullopt;
    return windows;
}
