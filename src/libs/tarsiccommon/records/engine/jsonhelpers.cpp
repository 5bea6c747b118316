/*
 * Turns JSON values into texts and lists of texts, finds a name's position, and reads or writes
 * the serial number of a request. The list functions convert each entry with getStringFromKey, so
 * one unsuitable entry fails the whole call and no partial list is returned.
 */
#include "records/engine/jsonhelpers.h"

#include "records/engine/recordengine.h"
#include "records/keys/recordkeys.h"

namespace ns {

std::string getStringFromKey(const nlohmann::json& value)
{
    // A string is returned without the quotes and escapes that dump would add.
    if (value.is_string())
        return *value.get_ptr<const nlohmann::json::string_t*>();
    if (value.is_object() || value.is_number())
        return value.dump();
    // Needs no return after it, as the thrower is declared noreturn.
    rec::throwNotString(value);
}

std::vector<std::string> getStringsFromKey(const nlohmann::json& value)
{
    std::vector<std::string> texts;
    if (value.is_array()) {
        const auto& array = *value.get_ptr<const nlohmann::json::array_t*>();
        texts.reserve(array.size());
        for (const auto& element : array)
            texts.push_back(getStringFromKey(element));
    } else if (value.is_object()) {
        // Only the member values are kept: {"b":1,"a":"x"} gives "x", then "1".
        const auto& object = *value.get_ptr<const nlohmann::json::object_t*>();
        texts.reserve(object.size());
        for (const auto& member : object)
            texts.push_back(getStringFromKey(member.second));
    } else if (!value.is_null()) {
        texts.push_back(getStringFromKey(value));
    }
    return texts;
}

std::vector<std::string> getStringsFromKey(const nlohmann::json& object, const std::string& key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    return getStringsFromKey(*it);
}

std::int32_t getIndexOfName(const std::vector<std::string>& names, const std::string& text)
{
    std::int32_t index = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The scan goes on after a match, so "a" in {"a","b","a"} gives 2. An unknown name gives
        // 0, the same as a match at the first place.
        if (names[i] == text)
            index = static_cast<std::int32_t>(i);
    }
    return index;
}

void from_json(const nlohmann::json& j, std::string& sn)
{
    rec::read<rec::Read::required, rec::Family::absentFails>(j, keys::sn, sn);
}

void to_json(nlohmann::json& j, const std::string& sn)
{
    rec::write(j, keys::sn, sn);
}

} // namespace ns
