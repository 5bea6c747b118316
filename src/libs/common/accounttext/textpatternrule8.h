#pragma once

#include "accounttext/textpatternrule.h"

// 8 to 32 characters of letters, digits, "-" and "_".
class ZLCOMMON_EXPORT TextPatternRule8 : public TextPatternRule {
public:
    std::string pattern() const override;
};
