/*
 * Differs from the six-character rule only in its minimum length.
 */
#include "textpatternrule8.h"

std::string TextPatternRule8::pattern() const
{
    return "[-_a-zA-Z0-9_]{8,32}";
}
