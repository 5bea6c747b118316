/*
 * Resolves an API name to its row and the row to a registered static, and reports which lookup
 * failed when nothing was called.
 */
#include "apidispatcher.h"

ApiDispatcher::ApiDispatcher(const StaticRegistry& statics)
    : m_statics(statics)
{
    // The map points into the vector of dispatchRows(), which lives until exit and does not change
    // once built.
    for (const DispatchRow& row : dispatchRows())
        m_rows.emplace(row.apiName, &row);
}

const DispatchRow* ApiDispatcher::row(const std::string& apiName) const
{
    const auto it = m_rows.find(apiName);
    return it == m_rows.end() ? nullptr : it->second;
}

ApiDispatcher::Outcome ApiDispatcher::dispatch(
    const std::string& apiName, const std::string& request, ResultCallback forwarder) const
{
    const DispatchRow* found = row(apiName);
    if (!found)
        return Outcome::NoRow;
    const StaticRegistry::StaticCall* call = m_statics.find(found->staticName);
    if (!call)
        return Outcome::NoStatic;
    (*call)(found->takesRequest ? request.c_str() : nullptr, std::move(forwarder));
    return Outcome::Sent;
}
