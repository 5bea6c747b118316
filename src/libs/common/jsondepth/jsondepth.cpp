/*
 * Scans the text once with a counter and a string flag, so stack use stays constant however deep
 * the nesting.
 */
#include "jsondepth/jsondepth.h"

bool JsonDepth::exceeds(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only above zero: otherwise a stray "]" would wrap the unsigned count and the
            // next "[" would bring it to 0.
            --depth;
        }
    }
    return false;
}

std::string JsonDepth::tooDeepText()
{
    // This is the class constant, not a caller's limit.
    return "JSON text nested more than " + std::to_string(limit) + " levels deep";
}
