#pragma once

#include "tarsiccore_global.h"

#include <string>

// The percent texts of widget-container layouts: a fraction of the page (0 to 1) as "50.00%".
class TARSIC_EXPORT PercentText {
public:
    // The number at the start of text (leading blanks allowed) times 100, from its "%f" text:
    // the part before the ".", ".", the first two decimals (cut, not rounded) and "%".
    // 0.5 gives 50.00%, 0.12345 gives 12.34%, 0.29 gives 29.00%. A text that does not begin with a
    // number throws std::invalid_argument "invalid stod argument", one out of range
    // std::out_of_range "stod argument out of range".
    static std::string calculateAccuracy(const std::string& number);

    // calculateAccuracy of the "%f" text of value (six decimals).
    static std::string fromFraction(double value);

    // The value times 100 cut toward zero, in decimal, and "%": 0.5 gives 50%, 0.333333 33%.
    static std::string wholePercent(double value);
};
