#pragma once

#include <optional>
#include <string>

// The sample request of an API name of the test window (whole name, case-sensitive), or nothing
// when the name has none. Samples are one line of UTF-8; most are JSON, a few plain text or
// empty.
std::optional<std::string> sampleRequestFor(const std::string& apiName);
