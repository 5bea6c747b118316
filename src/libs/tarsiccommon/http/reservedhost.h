#pragma once

#include <string>

namespace reservedhost {

// True for a host name under the reserved top-level domain "invalid" (RFC 6761), the
// placeholder of every unconfigured service host. Such names can never resolve, so the SDK
// does not even ask the resolver: nothing leaves the machine until a host is configured.
bool isInvalidDomain(const std::string& host);

// The host part of a URL ("" when the URL has none that libcurl can parse).
std::string hostOfUrl(const std::string& url);

} // namespace reservedhost
