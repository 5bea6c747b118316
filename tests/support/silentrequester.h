#pragma once

#include "requester/itarsicrequester.h"

namespace testsupport {

// A requester for modules whose work under test asks no terminal: a request it gets is dropped
// unanswered.
class SilentRequester : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback) override { }
};

} // namespace testsupport
