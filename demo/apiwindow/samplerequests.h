#pragma once

#include <optional>
#include <string>
#include <vector>

// The sample request of an API name of the test window (whole name, case-sensitive), or nothing
// when the name has none. Samples are one line of UTF-8; most are JSON, a few plain text or
// empty.
std::optional<std::string> sampleRequestFor(const std::string& apiName);

// The serial numbers the samples carry under "sn", each once, the most used first (equal counts
// in text order).
std::vector<std::string> sampleSerialNumbers();
