#pragma once

#include "zlcommon_global.h"

#include <string>

// A rule for new account texts: the regex (ECMAScript grammar) a new value must match as a
// whole.
class ZLCOMMON_EXPORT TextPatternRule {
public:
    virtual ~TextPatternRule();
    virtual std::string pattern() const = 0;
};
