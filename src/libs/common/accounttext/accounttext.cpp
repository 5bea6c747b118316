/*
 * Judges a requested change purely from its arguments and returns at the first failed check, so a
 * later fault stays unreported.
 */
#include "accounttext.h"

#include <regex>

int checkAccountText(const TextPatternRule& rule, const std::string& current,
    const std::string& stored, const std::string& newValue, const std::string& repeated)
{
    if (current != stored)
        return AccountTextCurrentMismatch;
    try {
        const std::regex pattern(rule.pattern(), std::regex::ECMAScript);
        // regex_match wants the whole value to fit; a valid run inside a longer text fails.
        if (!std::regex_match(newValue, pattern))
            return AccountTextPatternMismatch;
    } catch (...) {
        // A rule whose pattern is no valid regex accepts nothing.
        return AccountTextPatternMismatch;
    }
    if (repeated != newValue)
        return AccountTextRepeatMismatch;
    return AccountTextAccepted;
}
