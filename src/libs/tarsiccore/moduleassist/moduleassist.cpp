/*
 * Edits and reads server lists kept as JSON text in settings of the store. The four changing
 * methods hand a small function to changeList, which parses the request, applies the function to
 * the custom list inside one store write and answers through the callback. getServerListInfo takes
 * the cloud and custom settings from one store read and answers with both joined, cloud servers
 * first. All requests go through TarsicCoreCommon::request, and the functions passed to it hold
 * the store by reference, so the store must outlive the request.
 */
#include "moduleassist/moduleassist.h"

#include "errortext/errortext.h"
#include "logmask/logtext.h"
#include "records/server/serverrecords.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace {

// A stored custom list that cannot be read: the request fails and the list stays as it is (a
// change built on an empty list would overwrite every stored entry).
struct UnreadableList {
    TarsicFieldName field;
};

// The custom list of a stored text; an empty field is an empty list. A text that holds no
// readable list throws UnreadableList (logged).
ns::ServerAddressContent listOf(const std::string& text, TarsicFieldName field)
{
    ns::ServerAddressContent list;
    if (text.empty())
        return list;
    try {
        storedToStruct(text, list);
    } catch (const nlohmann::json::exception& e) {
        // The what() text of a JSON parse error can quote the input, so it goes through
        // LogText::parseError before it is logged.
        TLOG_ERROR("ModuleAssist: stored server list of field {} is unreadable: {}",
            static_cast<int>(field), LogText::parseError(e.what()));
        throw UnreadableList {field};
    }
    return list;
}

// Used for reading; a change that meets an unreadable list answers ERR_INSERT_DATA_FAIL instead.
// The text is local, so the callback must copy it if it needs it after the call.
void answerUnreadable(const ResultCallback& cb, const UnreadableList& unreadable)
{
    const std::string text = "stored server list "
        + std::to_string(static_cast<int>(unreadable.field)) + " cannot be read";
    cb(ERR_JSON_EXCEPTION, text.c_str());
}

// Label and node together identify a server: the same label with another node is a different
// entry. The remaining data of an entry is not compared.
bool sameServer(const ns::ServerInfo& a, const ns::ServerInfo& b)
{
    return a.label == b.label && a.node == b.node;
}

// Runs a change of the custom list inside the request guard: the request is read first; the
// list is read, changed and stored in one change of the store, so that no other change of it
// (from another thread or program) is undone.
template <class Request, class Change>
void changeList(IDataManager& store, TarsicFieldName field, const std::string& json,
    ResultCallback callback, Change change)
{
    // The request is parsed outside the try below, so a parse exception leaves this function
    // before the store is touched.
    TarsicCoreCommon::request(
        [&store, field, change](const std::string& data, ResultCallback cb) {
            Request request;
            jsonToStruct(data, request);
            bool stored = false;
            try {
                // UnreadableList has to pass out through store.write to reach the catch below.
                // Thrown by listOf, it skips both the change and setSetting.
                stored = store.write("changeList", [&](StoreChange& change_) {
                    ns::ServerAddressContent list = listOf(change_.setting(field), field);
                    change(request, list);
                    // The list is written back even when the change altered nothing, so a delete
                    // or update without a match still answers ERR_SUCCESS.
                    return change_.setSetting(field, structToJson(list));
                });
            } catch (const UnreadableList&) {
                // Nothing of the change is stored; the list is not written.
                cb(ERR_INSERT_DATA_FAIL, descriptionWithError(ERR_INSERT_DATA_FAIL).c_str());
                // Leaves here so that the callback is not called a second time by the check below.
                return;
            }
            if (!stored) {
                cb(ERR_INSERT_DATA_FAIL, descriptionWithError(ERR_INSERT_DATA_FAIL).c_str());
                return;
            }
            cb(ERR_SUCCESS, descriptionWithError(ERR_SUCCESS).c_str());
        },
        json, std::move(callback));
}

} // namespace

// Appends without looking for an equal entry, so adding the same server twice stores it twice.
void ModuleAssist::addServerInfo(
    IDataManager& store, Lists lists, const std::string& json, ResultCallback callback)
{
    changeList<ns::ServerInfo>(store, lists.custom, json, std::move(callback),
        [](const ns::ServerInfo& server, ns::ServerAddressContent& list) {
            list.serverInfo.push_back(server);
        });
}

void ModuleAssist::addNetTimingInfoList(
    IDataManager& store, Lists lists, const std::string& json, ResultCallback callback)
{
    changeList<ns::ServerAddressContent>(store, lists.custom, json, std::move(callback),
        [](const ns::ServerAddressContent& added, ns::ServerAddressContent& list) {
            // An empty request is just logged; the list is stored unchanged and the answer is
            // still success.
            if (added.serverInfo.empty())
                TLOG_WARN("ModuleAssist::addNetTimingInfoList: the request lists no server");
            list.serverInfo.insert(
                list.serverInfo.end(), added.serverInfo.begin(), added.serverInfo.end());
        });
}

void ModuleAssist::deleteServerInfo(
    IDataManager& store, Lists lists, const std::string& json, ResultCallback callback)
{
    changeList<ns::ServerInfo>(store, lists.custom, json, std::move(callback),
        [](const ns::ServerInfo& server, ns::ServerAddressContent& list) {
            auto& entries = list.serverInfo;
            // Removes all matches, not just the first: from A/1, B/2, A/1, deleting A/1 leaves
            // B/2. remove_if moves the kept entries forward in their order, and erase drops the
            // leftover tail.
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                              [&](const ns::ServerInfo& e) { return sameServer(e, server); }),
                entries.end());
        });
}

void ModuleAssist::updateServerInfo(
    IDataManager& store, Lists lists, const std::string& json, ResultCallback callback)
{
    changeList<ns::serverAddressInfo>(store, lists.custom, json, std::move(callback),
        [](const ns::serverAddressInfo& change, ns::ServerAddressContent& list) {
            for (ns::ServerInfo& entry : list.serverInfo) {
                if (sameServer(entry, change.oldServer)) {
                    // Replaces the whole entry in its place. The return skips the warning below
                    // and leaves later duplicates of the old server as they are; changeList then
                    // stores the list.
                    entry = change.newServer;
                    return;
                }
            }
            TLOG_WARN("ModuleAssist::updateServerInfo: no stored server {} {}",
                change.oldServer.label, change.oldServer.node);
        });
}

void ModuleAssist::getServerListInfo(
    IDataManager& store, Lists lists, const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [&store, lists](const std::string& data, ResultCallback cb) {
            ns::ServerLang request;
            jsonToStruct(data, request);
            const std::string lang = request.lang.empty() ? "en" : request.lang;
            ns::ServerAddressContent joined;
            // Both lists of one version.
            std::string cloudText;
            std::string customText;
            const bool read = store.read("getServerListInfo", [&](StoreRead& stored) {
                cloudText = stored.setting(lists.cloud);
                customText = stored.setting(lists.custom);
            });
            if (!read) {
                cb(ERR_JSON_EXCEPTION, "stored server list cannot be read");
                return;
            }
            // Parsing without exceptions turns empty or broken text into a discarded value, which
            // is not an object, so the custom list can still be answered.
            const nlohmann::json cloud = nlohmann::json::parse(cloudText, nullptr, false);
            // contains() must come before the index, because operator[] on a const object requires
            // the key to exist.
            if (cloud.is_object() && cloud.contains(lang) && cloud[lang].is_array()) {
                for (const nlohmann::json& element : cloud[lang]) {
                    ns::CumoraServerInfo server;
                    // The try is inside the loop, so one bad element is skipped and the others are
                    // still listed.
                    try {
                        ns::from_json(element, server);
                    } catch (const nlohmann::json::exception& e) {
                        TLOG_WARN("ModuleAssist: a stored cloud server is unreadable: {}",
                            LogText::parseError(e.what()));
                        continue;
                    }
                    joined.serverInfo.push_back({server.label, server.node, false});
                }
            } else if (!cloudText.empty() && !cloud.is_object()) {
                // Reached for text that is present but is no object. A valid object without the
                // requested language adds no cloud servers and logs nothing.
                TLOG_ERROR("ModuleAssist: stored cloud lists of field {} are unreadable",
                    static_cast<int>(lists.cloud));
            }
            ns::ServerAddressContent custom;
            try {
                custom = listOf(customText, lists.custom);
            } catch (const UnreadableList& unreadable) {
                // Unlike the cloud list, an unreadable custom list fails the whole request, and
                // the cloud servers already joined are not sent.
                answerUnreadable(cb, unreadable);
                return;
            }
            // Custom servers follow the cloud ones, and a server in both lists appears twice.
            joined.serverInfo.insert(
                joined.serverInfo.end(), custom.serverInfo.begin(), custom.serverInfo.end());
            cb(ERR_SUCCESS, structToJson(joined).c_str());
        },
        json, std::move(callback));
}
