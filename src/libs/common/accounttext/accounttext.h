#pragma once

#include "accounttext/textpatternrule.h"
#include "zlcommon_global.h"

#include <string>

// Results of checkAccountText.
enum AccountTextResult : int {
    AccountTextAccepted = 1,
    AccountTextCurrentMismatch = 2, // the current value differs from the stored one
    AccountTextPatternMismatch = 3, // the new value does not match the rule
    AccountTextRepeatMismatch = 4, // the repetition differs from the new value
};

// Checks, in this order, current == stored, newValue against the rule's pattern, and
// repeated == newValue; answers with the first failure or AccountTextAccepted.
ZLCOMMON_EXPORT int checkAccountText(const TextPatternRule& rule, const std::string& current,
    const std::string& stored, const std::string& newValue, const std::string& repeated);
