#pragma once

#include <string>
#include <vector>

// One row of the API dispatcher: the API name of the test window, the TarsicCoreAsync static it
// calls, and whether the static takes the request text (ping and the cloud log-out do not).
struct DispatchRow {
    std::string apiName;
    std::string staticName;
    bool takesRequest = true;
};

// Every API name that sends a request, with its static.
const std::vector<DispatchRow>& dispatchRows();
