#include "searchplan.h"

#include "records/search/searchrecords.h"

#include <cstdlib>
#include <utility>

namespace {

// The "ip" of a search request; text that is no such request gives an empty address.
std::string requestAddress(const QString& field)
{
    const nlohmann::json document = nlohmann::json::parse(field.toStdString(), nullptr, false);
    ns::SerchAppointIpRequest request;
    try {
        if (!document.is_discarded())
            ns::from_json(document, request);
    } catch (const std::exception&) {
        // a key of the wrong type: what was read stays, the rest keeps its default
    }
    return request.ip;
}

// The text before and after the last "."; an address without one is both.
std::pair<std::string, std::string> splitLastPart(const std::string& address)
{
    const std::size_t dot = address.rfind('.');
    if (dot == std::string::npos)
        return {address, address};
    return {address.substr(0, dot), address.substr(dot + 1)};
}

SearchPlan refused(const char* text)
{
    SearchPlan plan;
    plan.message = QString::fromUtf8(text);
    return plan;
}

} // namespace

SearchPlan planSingleSearch(const QString& field)
{
    if (field.isEmpty())
        return refused(u8"没有输入ip,请输入ip:");
    return {SearchPlan::Kind::SingleAddress, {}, field.toStdString()};
}

SearchPlan planRangeSearch(const QString& startField, const QString& endField)
{
    if (startField.isEmpty())
        return refused(u8"没有输入起始ip,请输入起始ip:");
    if (endField.isEmpty())
        return refused(u8"没有输入终止ip,请输入终止ip:");
    const std::string start = requestAddress(startField);
    const std::string end = requestAddress(endField);
    const auto startParts = splitLastPart(start);
    const auto endParts = splitLastPart(end);
    if (startParts.first != endParts.first)
        return refused(u8"两次输入的IP不在同一网段，请重新输入:");
    if (std::atoi(startParts.second.c_str()) > std::atoi(endParts.second.c_str()))
        return refused(u8"起始IP大于终止IP,请重新输入:");
    if (start == end)
        return {SearchPlan::Kind::SingleAddress, {}, endField.toStdString()};
    ns::SerchRangeIpRequest range;
    range.ipStart = start;
    range.ipEnd = end;
    nlohmann::json document;
    ns::to_json(document, range);
    return {SearchPlan::Kind::Range, {}, document.dump()};
}
