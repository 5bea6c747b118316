#pragma once

#include "records/engine/recorddecl.h"

#include <string>
#include <vector>

// A host's feedback submission and its attachment files.

namespace ns {

// One attachment: the path of a local file.
struct Attacheds {
    std::string dir;
};

// The host's feedback: terminal, contact, text and attachments.
struct FeedBackInfo {
    std::string sn;
    std::string contact;
    std::string description;
    std::vector<Attacheds> attacheds;
};

NS_DECLARE_JSON(Attacheds);
// sn and description are required; contact and attacheds may be absent.
NS_DECLARE_JSON(FeedBackInfo);

} // namespace ns
