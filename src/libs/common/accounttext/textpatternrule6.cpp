/*
 * Supplies the six-character minimum; the second underscore in the set changes nothing.
 */
#include "textpatternrule6.h"

std::string TextPatternRule6::pattern() const
{
    return "[-_a-zA-Z0-9_]{6,32}";
}
