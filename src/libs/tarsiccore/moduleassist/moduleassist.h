#pragma once

#include "datamanager/idatamanager.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <string>

// The stored server lists shared by the time servers (VerfityTime) and the node servers
// (NodeServerList): a list of the cloud's, fetched at start-up and kept per language, and a
// custom list that hosts edit. Every operation asks no terminal and answers once, on the
// calling thread, before it returns; a request that cannot be read answers ERR_JSON_EXCEPTION
// with the reader's text and changes nothing.
class TARSIC_EXPORT ModuleAssist {
public:
    // The two stored lists an operation works on.
    struct Lists {
        TarsicFieldName cloud;
        TarsicFieldName custom;
    };

// The operations of a module over its two lists (VerfityTime, NodeServerList): each row names
// the module's operation and the ModuleAssist operation it is.
#define TARSIC_SERVER_LIST_OPERATION(Class, lists, name, assistOperation)                          \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        ModuleAssist::assistOperation(m_dataManager, lists, json, std::move(callback));            \
    }

    // Appends the request's ns::ServerInfo ("islocal" true when left out) to the custom list.
    static void addServerInfo(
        IDataManager& store, Lists lists, const std::string& json, ResultCallback callback);
    // Appends every entry of the request's ns::ServerAddressContent; an empty list is only
    // logged.
    static void addNetTimingInfoList(
        IDataManager& store, Lists lists, const std::string& json, ResultCallback callback);
    // Removes the custom entries whose label and node equal the request's.
    static void deleteServerInfo(
        IDataManager& store, Lists lists, const std::string& json, ResultCallback callback);
    // ns::serverAddressInfo: the custom entry equal to "oldServer" becomes "newServer".
    static void updateServerInfo(
        IDataManager& store, Lists lists, const std::string& json, ResultCallback callback);
    // ns::ServerLang ("en" when empty): the cloud's entries of that language, each with
    // "islocal" false, then the custom entries as stored, as ns::ServerAddressContent.
    static void getServerListInfo(
        IDataManager& store, Lists lists, const std::string& json, ResultCallback callback);
};

// The operations of a module over its two lists (VerfityTime, NodeServerList): each row names
// the module's operation and the ModuleAssist operation it is.
#define TARSIC_SERVER_LIST_OPERATION(Class, lists, name, assistOperation)                          \
    void Class::name(const std::string& json, ResultCallback callback)                             \
    {                                                                                              \
        ModuleAssist::assistOperation(m_dataManager, lists, json, std::move(callback));            \
    }
