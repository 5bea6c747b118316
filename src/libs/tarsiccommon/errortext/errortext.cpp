#include "errortext/errortext.h"

namespace {

// Built on first use, so that a lookup made while other libraries initialise still finds it.
const std::map<TarsicError, std::string>& errorTable()
{
    static const std::map<TarsicError, std::string> table = {
#define TARSIC_CODE(name, value, text) {name, text},
#include "errortext/errorcodes.def"
#undef TARSIC_CODE
    };
    return table;
}

} // namespace

const std::map<TarsicError, std::string>& g_mapErrs = errorTable();

const std::string& descriptionWithError(TarsicError code)
{
    static const std::string empty;
    const auto& table = errorTable();
    const auto it = table.find(code);
    return it == table.end() ? empty : it->second;
}
