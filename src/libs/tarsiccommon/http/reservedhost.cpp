/*
 * Judges by name alone whether a host lies under the reserved domain, and takes the host out of an
 * address with libcurl's own parser.
 */
#include "http/reservedhost.h"

#include <curl/curl.h>

#include <cctype>

namespace reservedhost {

bool isInvalidDomain(const std::string& host)
{
    std::string h;
    for (const char c : host)
        h.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // One trailing dot only marks a fully qualified name: "Api.Invalid." is compared as
    // "api.invalid".
    if (!h.empty() && h.back() == '.')
        h.pop_back();
    static const std::string tld = "invalid";
    if (h == tld)
        return true;
    // The dot before the label is required, so "notinvalid" does not match.
    return h.size() > tld.size() && h.compare(h.size() - tld.size(), tld.size(), tld) == 0
        && h[h.size() - tld.size() - 1] == '.';
}

std::string hostOfUrl(const std::string& url)
{
    std::string result;
    CURLU* u = curl_url();
    if (!u)
        return result;
    char* host = nullptr;
    // An address without a scheme is read as the transfers send it (https).
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_DEFAULT_SCHEME)
            == CURLUE_OK
        && curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        result = host;
        // libcurl allocated this text, so curl_free releases it after the copy.
        curl_free(host);
    }
    curl_url_cleanup(u);
    return result;
}

} // namespace reservedhost
