#pragma once

#include "datamanager/tarsicfieldname.h"
#include "tarsiccommon_global.h"

#include <string>

class IDataManager;

// The three server lists that start-up fetches into the store: their built-in forms, used when
// nothing valid was ever fetched, and the checks a fetched document must pass to be stored.
//
// Built-in lists are compact JSON objects whose members keep the order given here. The host of
// every entry is a setting (README, "Settings"), with a placeholder under ".invalid":
// cloudApiHost<Region> and cloudWebHost<Region> for Cn, Us, Eu, Au, Jp, In; careHost<Region>
// for Cn, Us, Sg; ntpServerCn and ntpServerUs.
class TARSICCOMMON_EXPORT ServerLists {
public:
    // Time servers: "en", "zh-cn", "jp", "kr", "es", "fr", each [China, America] entries of
    // {"label", "node"}.
    static std::string builtInTimeServers();
    // Cloud API nodes: "en", "zh-cn", "jp", "kr", "es", "fr", "kp", each six {"label", "node"}
    // entries for China, America, Europe, Australia, Japan, India.
    static std::string builtInNodeServers();
    // {"cumora": {"en", "zh-cn"}, "care": {"en", "zh-cn"}} of {"label", "node", "key"} entries.
    static std::string builtInCumoraNodes();

    // A non-empty object of language keys, each an array of objects with text "label" and
    // "node" (further members allowed).
    static bool isNodeList(const std::string& text);
    // An object whose "cumora" and "care" members are such lists whose entries also carry a
    // text "key".
    static bool isCumoraNodeList(const std::string& text);

    // Stores the outcome of one fetch of the list in field: a fetched text (fetched true) that
    // is valid replaces the stored list; otherwise a valid stored list stays, and only a
    // missing or invalid one becomes the built-in list. The check and the write are one change
    // of the store, so two fetches of one list never interleave, in one program or two: a
    // failed fetch never writes the built-in list over one fetched meanwhile. True when the fetched
    // text was stored.
    static bool store(IDataManager& data, TarsicFieldName field, bool fetched,
        const std::string& text, bool (*valid)(const std::string&), std::string (*builtIn)());
};
