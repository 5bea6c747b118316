#pragma once

#include <string>
#include <vector>

// One module of the API test window: its label and its operations by API name ("getVolume()"),
// the one key that the lists, the sample requests and the dispatcher share.
struct ApiModule {
    std::string label;
    std::vector<std::string> apiNames;
};

// The 47 modules in list order; entry 0 ("ALL") holds every other list.
const std::vector<ApiModule>& apiModules();
