#pragma once

#include <string>
#include <vector>

namespace ns {

// One screen given by its size, its cabinets across (xCount) and down (yCount), their
// wiring order (first element of orders) and the number of output ports. The JSON reader
// and writer belong to the protocol records of tarsiccommon.
struct ScreenAttributeInfos {
    std::string sn;
    int width = 0;
    int height = 0;
    int xCount = 0;
    int yCount = 0;
    std::vector<int> orders;
    int portNumber = 0;
};

} // namespace ns
