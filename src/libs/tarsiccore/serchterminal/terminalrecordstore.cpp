/*
 * Translates between the text columns of a terminal's row and the typed terminal description, in
 * both directions. Storing turns a parsed answer into a map from field to text and hands it over
 * in one store change. Reading goes through a getter that returns the text of one field, so the
 * same detail code serves a live store read and a row already loaded into a map. The log-in state
 * does not come from the row but from the process-wide states of TarsicCoreCommon, looked up by
 * serial number, so a record needs its serial number before its details are filled.
 */
#include "serchterminal/terminalrecordstore.h"

#include "datamanager/datamanager.h"
#include "logmask/logtext.h"
#include "records/engine/jsonhelpers.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <functional>

namespace {

using Field = TarsicFieldName;
using Getter = std::function<std::string(Field)>;

// The reading side compares with exactly "1", so this spelling and the comparisons in fromRow have
// to change together.
std::string flag(bool value)
{
    return value ? "1" : "0";
}

std::int16_t int16Of(const std::string& text)
{
    return static_cast<std::int16_t>(DataManager::parseInteger(text));
}

// A stored JSON text read into a fresh record that then replaces the member; a text that is
// empty or cannot be read leaves the member as it is.
template <class T> void readStored(const std::string& text, T& member, const char* what)
{
    // Empty text counts as "nothing stored" and returns quietly; passed on to the parser it would
    // throw and log a warning for a column that was simply not filled.
    if (text.empty())
        return;
    try {
        // Reading straight into the member could leave it half filled when a later key throws;
        // here the partial result is dropped with the local object.
        T fresh;
        ns::from_json(nlohmann::json::parse(text), fresh);
        member = std::move(fresh);
    } catch (const std::exception& e) {
        TLOG_WARN("stored {} is unreadable: {}", what, LogText::parseError(e.what()));
    }
}

// No accounts and an unreadable text both give an empty list; only the log tells them apart.
std::vector<std::string> storedList(const std::string& text)
{
    if (text.empty())
        return {};
    try {
        return ns::getStringsFromKey(nlohmann::json::parse(text));
    } catch (const std::exception& e) {
        TLOG_WARN("stored account list is unreadable: {}", LogText::parseError(e.what()));
        return {};
    }
}

void fillDetails(const Getter& get, ns::SearchResponseData& record)
{
    readStored(get(Field::firmwareInfo), record.firmwareInfo, "firmwareInfo");
    readStored(get(Field::installedPackageVersions), record.installedPackageVersions,
        "installedPackageVersions");
    readStored(get(Field::productInfo), record.productInfo, "productInfo");
    readStored(get(Field::configInfo), record.configInfo, "configInfo");
    readStored(get(Field::screenMosaicInfo), record.screenMosaicInfo, "screenMosaicInfo");
    record.screenLogUrl = get(Field::screenLogUrl);
    record.screenLogFileName = get(Field::screenLogFileName);
    record.screenLogFileSize = DataManager::parseInteger(get(Field::screenLogFileSize));
    record.screenLogTime = DataManager::parseInteger(get(Field::screenLogTime));
    // The SDK keeps no terminal password; the host remembers it and is told so here.
    record.hasPassWord = DataManager::parseInteger(get(Field::rememberPwd)) != 0;
    record.password.clear();
    // The lookup walks a local copy, so the iterators stay valid while other threads change the
    // shared states.
    const TarsicCoreCommon::TerminalStates states = TarsicCoreCommon::copyTerminalStates();
    auto terminal = states.find(record.sn);
    if (terminal != states.end()) {
        // A terminal or channel without an entry leaves terminalState at the value the record
        // already had.
        auto channel = terminal->second.find(TCP_MODE_COMMAND);
        if (channel != terminal->second.end())
            record.terminalState = static_cast<std::int16_t>(channel->second);
    }
}

} // namespace

void TerminalRecordStore::storeSearchAnswer(IDataManager& store,
    const ns::SearchResponseData& answer, const nlohmann::json& document, bool keepSession)
{
    // Numbers and flags become text here and are turned back in fromRow. The answer's username
    // list and the detail texts are not among the written fields.
    std::map<Field, std::string> fields {
        {Field::sn, answer.sn},
        {Field::productName, answer.productName},
        {Field::width, std::to_string(answer.width)},
        {Field::height, std::to_string(answer.height)},
        {Field::aliasName, answer.aliasName},
        {Field::loginedbyothers, flag(answer.logined)},
        {Field::tcpPort, std::to_string(answer.tcpPort)},
        {Field::ftpPort, std::to_string(answer.ftpPort)},
        {Field::syssetFtpPort, std::to_string(answer.syssetFtpPort)},
        {Field::syssetTcpPort, std::to_string(answer.syssetTcpPort)},
        {Field::key, answer.key},
        {Field::platform, answer.platform},
        {Field::privacy, flag(answer.privacy)},
        {Field::ip, answer.ip},
        {Field::loginedUsernames, nlohmann::json(answer.loginedUsernames).dump()},
    };
    // Without a numeric "rotation" the field stays out of the map instead of being written as 0. A
    // fraction is cut off, so 90.7 is stored as "90".
    auto rotation = document.is_object() ? document.find("rotation") : document.end();
    if (document.is_object() && rotation != document.end() && rotation->is_number())
        fields[Field::rotation] = std::to_string(rotation->get<std::int64_t>());
    // What a session depends on: where the terminal is reached and, through its product name,
    // the update's FTP port, account, path and install channel.
    if (keepSession) {
        // An erased field is absent from the change, not written as empty: the 15 fields set above
        // shrink to 9, or 10 with a rotation.
        for (Field field : {Field::ip, Field::tcpPort, Field::ftpPort, Field::syssetTcpPort,
                 Field::syssetFtpPort, Field::productName})
            fields.erase(field);
    }
    // A search answer makes the terminal's row when it has none.
    store.change("storeSearchAnswer",
        [&](StoreChange& change) { return change.storeTerminal(answer.sn, fields); });
}

void TerminalRecordStore::addStoredDetails(IDataManager& store, ns::SearchResponseData& record)
{
    // The key is copied first, so the lookups do not depend on the record that is being filled
    // meanwhile.
    const std::string sn = record.sn;
    // Every detail of one version of the row.
    store.read("addStoredDetails", [&](StoreRead& stored) {
        fillDetails([&](Field field) { return stored.terminal(sn, field); }, record);
    });
}

ns::SearchResponseData TerminalRecordStore::fromRow(const std::map<std::string, std::string>& row)
{
    // A missing column reads as empty text, so the code below treats absent and empty alike.
    const Getter get = [&row](Field field) {
        auto it = row.find(DataManager::getField(field));
        return it == row.end() ? std::string() : it->second;
    };
    ns::SearchResponseData record;
    record.sn = get(Field::sn);
    record.productName = get(Field::productName);
    record.width = int16Of(get(Field::width));
    record.height = int16Of(get(Field::height));
    record.aliasName = get(Field::aliasName);
    record.logined = get(Field::loginedbyothers) == "1";
    // The row holds a single name, so the list gets one entry or none.
    if (!get(Field::username).empty())
        record.username.push_back(get(Field::username));
    record.tcpPort = int16Of(get(Field::tcpPort));
    record.ftpPort = int16Of(get(Field::ftpPort));
    record.syssetTcpPort = int16Of(get(Field::syssetTcpPort));
    record.syssetFtpPort = int16Of(get(Field::syssetFtpPort));
    record.key = get(Field::key);
    record.platform = get(Field::platform);
    record.privacy = get(Field::privacy) == "1";
    record.ip = get(Field::ip);
    record.ignoreTime = DataManager::parseInteger(get(Field::ignoreTime));
    record.loginedUsernames = storedList(get(Field::loginedUsernames));
    // This has to follow the assignment of the serial number above, which the log-in state is
    // looked up by.
    fillDetails(get, record);
    return record;
}
