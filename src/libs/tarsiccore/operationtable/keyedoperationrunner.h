#pragma once

#include "datamanager/idatamanager.h"
#include "operationtable/keyedoperation.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <string>

// Runs one keyed row as a module operation: inside the request guard of TarsicCoreCommon it reads
// the host's request as the row says (a JSON error answers ERR_JSON_EXCEPTION with the library's
// text), then reads the row's key through RequestDataHelper::getFor0x99, sends the written body
// through RequestDataHelper's write, or sends a module-built read body as command 153 itself, and
// answers once as the row's reply kind says. Nothing thrown while the reply is mapped leaves the
// transport's thread: it is answered as the guard answers. An empty callback runs nothing and is
// only logged.
class TARSIC_EXPORT KeyedOperationRunner {
public:
    static void run(const KeyedOperation& row, ITarsicRequester& requester, IDataManager& store,
        const std::string& json, ResultCallback&& callback);
};
