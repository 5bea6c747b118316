#pragma once

#include "datamanager/idatamanager.h"
#include "tarsiccore_global.h"

#include <string>

// The layout-template store (field PROGRAMTEMPLATE, one compact ns::Templates text) as start-up
// and the program editor's system-template operations change it, each in one change of the
// store.
class TARSIC_EXPORT LayoutTemplates {
public:
    // The built-in document of six layouts (one window; two columns; two rows; three columns;
    // three rows; two by two), an ns::TemplateInfo text without "size".
    static const std::string& defaultDocument();

    // Replaces the whole store with the layouts of an ns::TemplateInfo text: template i (from 1)
    // holds the i-th layout's windows, size 400 by 400, isSystemTpl true. A text that is not
    // such a document throws the JSON library's exception and leaves the store as it was; false
    // when the store did not take the list (nothing changed then either).
    static bool setSystemTplInfo(IDataManager& store, const std::string& json);

    // Sets the thirds of the three-column (fourth) and three-row (fifth) templates to exactly
    // 0.333333 and 0.666666 and writes the list back. Positions that do not hold a system
    // template with at least three windows are left alone; an empty or unreadable store is left
    // unchanged. Never throws.
    static void adaptSystemTpl(IDataManager& store);

    // The start-up step: the default document's templates when the store reads as holding none,
    // then the repair of adaptSystemTpl, in one change. A read that failed (the store busy past
    // its bound) is not "none": the store is left as it is then. Never throws.
    static void installDefaults(IDataManager& store);
};
