// The discovery answer reader: the input is one datagram as it arrives on a search port. A
// discovery frame's payload is read as a terminal description and stored, and the description
// the host would be given is made from the store as the search does; that text must be
// well-formed UTF-8 JSON whatever the datagram held.

#include "datamanager/datamanager.h"
#include "fuzzfile.h"
#include "records/search/searchrecords.h"
#include "serchterminal/terminalrecordstore.h"
#include "tcp/encswhat.h"
#include "tcp/protocolanalysis.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzFolder folder("discovery");
    static const bool opened = DataManager::getInstance().init(folder.path() + "/", "store.db");
    if (!opened)
        std::abort();

    Alpha alpha;
    ProtocolAnalysis::analysisRcvData(
        QByteArray(reinterpret_cast<const char*>(data), int(size)), alpha);
    if (alpha.header.type != FRAME_TYPE_DISCOVERY)
        return 0;
    ns::SearchResponseData record;
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(alpha.data.toStdString());
        ns::from_json(document, record);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    if (record.sn.empty())
        return 0;
    record.ip = "127.0.0.1";
    std::string text;
    try {
        IDataManager& store = DataManager::getInstance();
        TerminalRecordStore::storeSearchAnswer(store, record, document);
        TerminalRecordStore::addStoredDetails(store, record);
        nlohmann::json reply;
        ns::to_json(reply, record);
        text = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return 0; // answered ERR_JSON_EXCEPTION by the request guard
    }
    if (!Utf8Text::isWellFormed(text))
        std::abort();
    (void)nlohmann::json::parse(text);
    return 0;
}
