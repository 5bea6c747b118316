/*
 * Builds the default server lists as compact JSON from label tables and configurable hosts, and
 * checks list texts before they are stored. The builders pair labels with regions by position, so
 * the tables must agree in order and length. The checks parse without exceptions and walk from the
 * document down to its entries. The storing step takes one such check and one builder as function
 * pointers and applies them to a field of the data store.
 */
#include "http/serverlists.h"

#include "datamanager/idatamanager.h"
#include "settings/settings.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace {

using ordered = nlohmann::ordered_json;

std::string host(const std::string& key, const std::string& placeholder)
{
    return Settings::text(key, placeholder);
}

struct Region {
    const char* key; // region code and settings suffix
    const char* suffix;
};

// The order here is the index into every label row below: a region added or moved needs the same
// change in each row, and in the label vectors of builtInCumoraNodes.
const std::vector<Region> cloudRegions
    = {{"cn", "Cn"}, {"us", "Us"}, {"eu", "Eu"}, {"au", "Au"}, {"jp", "Jp"}, {"in", "In"}};
const std::vector<Region> careRegions = {{"cn", "Cn"}, {"us", "Us"}, {"sg", "Sg"}};

// For {"eu", "Eu"} the setting read is "cloudApiHostEu" and the placeholder is
// "api-eu.tarsic.invalid"; webHost and careHost are composed the same way.
std::string apiHost(const Region& r)
{
    return host(
        std::string("cloudApiHost") + r.suffix, std::string("api-") + r.key + ".tarsic.invalid");
}

std::string webHost(const Region& r)
{
    return host(
        std::string("cloudWebHost") + r.suffix, std::string("web-") + r.key + ".tarsic.invalid");
}

std::string careHost(const Region& r)
{
    return host(
        std::string("careHost") + r.suffix, std::string("care-") + r.key + ".tarsic.invalid");
}

// Labels of the six cloud regions per language, in region order.
const std::vector<std::pair<const char*, std::vector<const char*>>> nodeLabels = {
    {"en", {"China", "American", "Europe", "Australia", "Japan", "India"}},
    {"zh-cn", {"中国", "美国", "欧洲", "澳大利亚", "日本", "印度"}},
    {"jp", {"中国", "アメリカ", "ヨーロッパ", "オーストラリア", "日本", "インド"}},
    {"kr", {"중국", "미국", "유럽", "호주", "일본", "인도"}},
    {"es", {"China", "Estados Unidos", "Europa", "Australia", "Japon", "India"}},
    {"fr", {"Chine", "États-Unis", "Europe", "Australie", "Le japon", "Inde"}},
    {"kp", {"차이나", "아메리카", "유럽", "오스트레일리아", "재팬", "인디아"}},
};

// ordered_json writes members as they were inserted, so "label" stands before "node" in the text.
ordered entry(const std::string& label, const std::string& node)
{
    ordered e = ordered::object();
    e["label"] = label;
    e["node"] = node;
    return e;
}

// An empty array fails like a wrong type, so a list that passes has at least one entry. A single
// bad entry refuses the whole list.
bool isEntryList(const nlohmann::json& list, bool withKey)
{
    if (!list.is_array() || list.empty())
        return false;
    for (const auto& e : list) {
        if (!e.is_object())
            return false;
        const auto label = e.find("label");
        const auto node = e.find("node");
        if (label == e.end() || !label->is_string() || node == e.end() || !node->is_string())
            return false;
        if (withKey) {
            const auto key = e.find("key");
            if (key == e.end() || !key->is_string())
                return false;
        }
    }
    return true;
}

// One bad language refuses the whole map. The language codes themselves are not checked.
bool isLanguageMap(const nlohmann::json& j, bool withKey)
{
    if (!j.is_object() || j.empty())
        return false;
    for (const auto& item : j.items())
        if (!isEntryList(item.value(), withKey))
            return false;
    return true;
}

} // namespace

std::string ServerLists::builtInTimeServers()
{
    const std::string cn = host("ntpServerCn", "ntp-cn.tarsic.invalid");
    const std::string us = host("ntpServerUs", "ntp-us.tarsic.invalid");
    ordered doc = ordered::object();
    for (const auto& language : nodeLabels) {
        if (std::string(language.first) == "kp")
            continue; // the time-server list has no "kp"
        // Labels 0 and 1 of each row are China and America, which is why they pair with cn and us.
        doc[language.first]
            = ordered::array({entry(language.second[0], cn), entry(language.second[1], us)});
    }
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8, for example in a
    // configured host; the default handler would throw.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ServerLists::builtInNodeServers()
{
    ordered doc = ordered::object();
    for (const auto& language : nodeLabels) {
        ordered list = ordered::array();
        for (size_t i = 0; i < cloudRegions.size(); ++i)
            list.push_back(entry(language.second[i], apiHost(cloudRegions[i])));
        doc[language.first] = list;
    }
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ServerLists::builtInCumoraNodes()
{
    const std::vector<const char*> cumoraEn
        = {"China", "America", "Europe", "Australia", "Japan", "India"};
    const std::vector<const char*> cumoraZh = {"中国", "美国", "欧洲", "澳大利亚", "日本", "印度"};
    const std::vector<const char*> careEn = {"China", "America", "Singapore"};
    const std::vector<const char*> careZh = {"中国", "美国", "新加坡"};
    // labels[i] is not range-checked, so labels needs at least one element per region: six for
    // cloudRegions, three for careRegions.
    auto list = [](const std::vector<Region>& regions, const std::vector<const char*>& labels,
                    std::string (*hostOf)(const Region&)) {
        ordered l = ordered::array();
        for (size_t i = 0; i < regions.size(); ++i) {
            ordered e = entry(labels[i], hostOf(regions[i]));
            e["key"] = regions[i].key;
            l.push_back(e);
        }
        return l;
    };
    ordered doc = ordered::object();
    doc["cumora"] = ordered::object();
    doc["cumora"]["en"] = list(cloudRegions, cumoraEn, &webHost);
    doc["cumora"]["zh-cn"] = list(cloudRegions, cumoraZh, &webHost);
    doc["care"] = ordered::object();
    doc["care"]["en"] = list(careRegions, careEn, &careHost);
    doc["care"]["zh-cn"] = list(careRegions, careZh, &careHost);
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ServerLists::isNodeList(const std::string& text)
{
    // With exceptions switched off, malformed text gives a discarded value instead of a throw.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return !j.is_discarded() && isLanguageMap(j, false);
}

bool ServerLists::isCumoraNodeList(const std::string& text)
{
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return false;
    const auto cumora = j.find("cumora");
    const auto care = j.find("care");
    return cumora != j.end() && care != j.end() && isLanguageMap(*cumora, true)
        && isLanguageMap(*care, true);
}

bool ServerLists::store(IDataManager& data, TarsicFieldName field, bool fetched,
    const std::string& text, bool (*valid)(const std::string&), std::string (*builtIn)())
{
    // Depends on the fetched text alone, so it is settled before the change begins.
    const bool taken = fetched && valid(text);
    // The check of the stored list and the write of the built-in one are one change.
    data.write("storeServerList", [&](StoreChange& change) {
        if (taken)
            return change.setSetting(field, text);
        // The stored text has to be judged in here, since another fetch may have written a good
        // list just before. With a valid stored list the && stops early: no built-in list is made
        // and nothing is set.
        return !valid(change.setting(field)) && change.setSetting(field, builtIn());
    });
    // Writing the built-in list also answers false.
    return taken;
}
