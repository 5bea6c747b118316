#pragma once

#include "datamanager/idatamanager.h"
#include "operationtable/terminaloperation.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"

#include <string>

// Runs one row of an operation list as a module operation: inside the request guard of
// TarsicCoreCommon it reads the host's request as the row says (a JSON error answers
// ERR_JSON_EXCEPTION with the library's text), answers a failed check at once with its code and
// text, runs the row's side effect, sends the row's command, sub-type and action with the payload
// through the requester and passes every answer (code and text) to the host unchanged; a row with a
// reply hook runs it on each answer first. An empty callback runs nothing and is only logged.
class TARSIC_EXPORT OperationRunner {
public:
    static void run(const TerminalOperation& row, ITarsicRequester& requester, IDataManager& store,
        const std::string& json, ResultCallback&& callback);
};
