#pragma once

// The start both operation runners share: an empty callback runs nothing and is only logged;
// otherwise Send(call, json, answer) runs inside the request guard of TarsicCoreCommon, which
// answers a JSON error with ERR_JSON_EXCEPTION and the library's text. For the runners' sources.

#include "datamanager/idatamanager.h"
#include "errortext/errortext.h"
#include "requester/itarsicrequester.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <string>
#include <utility>

// What the guarded handler needs; one pointer to it keeps the handler in the std::function's
// own storage.
template <class Row> struct OperationCall {
    const Row& row;
    ITarsicRequester& requester;
    IDataManager& store;
};

template <class Row,
    void (*Send)(const OperationCall<Row>& call, const std::string& json, ResultCallback answer)>
void runGuarded(const Row& row, ITarsicRequester& requester, IDataManager& store,
    const std::string& json, ResultCallback&& callback)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, row.name))
        return;
    const OperationCall<Row> call {row, requester, store};
    TarsicCoreCommon::request([&call](const std::string& data,
                                  ResultCallback answer) { Send(call, data, std::move(answer)); },
        json, std::move(callback));
}
