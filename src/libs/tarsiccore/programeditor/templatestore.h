#pragma once

#include "datamanager/idatamanager.h"
#include "programeditor/operationreply.h"
#include "records/template/templaterecords.h"
#include "tarsiccore_global.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The host's operations on the layout-template store (field PROGRAMTEMPLATE, one compact
// ns::Templates text). Each read-modify-write of the store is one change of the store (the read,
// a new template's ID and the write inside one transaction, which another program's change
// waits for); the answer is made after it. A request or stored text that is not JSON throws the
// JSON library's exception (code 16 through the request guard) before anything is written. A change
// the store does not take answers ERR_INSERT_DATA_FAIL and leaves the stored list as it was.
class TARSIC_EXPORT TemplateStore {
public:
    explicit TemplateStore(IDataManager& store);

    // Appends the first layout of an ns::TemplateInfo as a customer template numbered after the
    // last stored one: 0 with {"tplID":N}; ERR_PROGRAMTEMPLATE_DATABASE_EMPTY without a store; 1
    // "invalid vector<T> subscript" without a layout.
    OperationReply addTpl(const std::string& json);
    // Replaces windows and size of the first template with the request's tplID:
    // ERR_PROGRAMTEMPLATE_DATABASE_EMPTY, ERR_TEMPLATEID_IS_ERROR.
    OperationReply editTpl(const std::string& json);
    // Removes every template with each requested ID; unknown IDs are skipped:
    // ERR_PROGRAMTEMPLATE_DATABASE_EMPTY.
    OperationReply deleteTpl(const std::string& json);
    // The templates that are not system templates, as compact ns::Templates:
    // ERR_PROGRAMTEMPLATE_DATABASE_EMPTY.
    OperationReply getCustomerTpl();
    // Replaces the whole store with system templates 1, 2, ... of the request's layouts.
    OperationReply setSystemTplInfo(const std::string& json);
    // The start-up repair of the thirds of templates 4 and 5 (see LayoutTemplates).
    void adaptSystemTpl();

    // The windows of every template with tplID, in store order, or nothing when the store is
    // empty or no template has that ID (or its templates have no windows). Read by the step
    // that uses them, so that they are of the version it writes on.
    static std::optional<std::vector<ns::TemplateData>> windowsOf(
        StoreRead& store, std::int32_t tplID);

    // The template appended for info (shared with the migration): the first layout's windows,
    // info's size, isSystemTpl false. Throws std::out_of_range "invalid vector<T> subscript"
    // when info has no layout.
    static ns::Template customerTemplate(std::int32_t tplID, const ns::TemplateInfo& info);
    // The ID after the last stored template, 1 when there is none.
    static std::int32_t nextTemplateID(const ns::Templates& list);
    // Store text to list; an empty text gives nothing.
    static std::optional<ns::Templates> parseStore(const std::string& text);

private:
    // Changes the stored list (nothing when no list is stored) and sets the answer; answers
    // false to write nothing.
    using Edit = std::function<bool(std::optional<ns::Templates>& list, OperationReply& reply)>;
    // The answer edit set, or ERR_INSERT_DATA_FAIL when the store did not take the change.
    OperationReply edit(const char* what, const Edit& edit);

    IDataManager& m_store;
};
