/*
 * Defines the rule base's virtual destructor once, outside the header.
 */
#include "textpatternrule.h"

TextPatternRule::~TextPatternRule() = default;
