#pragma once

#include "accounttext/textpatternrule.h"

// 6 to 32 characters of letters, digits, "-" and "_".
class ZLCOMMON_EXPORT TextPatternRule6 : public TextPatternRule {
public:
    std::string pattern() const override;
};
