#include "updatehelper/remotecleanup.h"

#include "spdlogger/spdlogger.h"

#include <curl/curl.h>

namespace remotecleanup {

bool removeRemoteFile(const ns::FtpParam& parameters, const std::string& password)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    const std::string url
        = "ftp://" + parameters.hostIp + ":" + std::to_string(parameters.port) + "/";
    const std::string command = "DELE " + parameters.remotePath;
    curl_slist* commands = curl_slist_append(nullptr, command.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Straight to the terminal, as every FTP handle: no proxy of the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERNAME, parameters.username.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_QUOTE, commands);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(commands);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        TLOG_WARN("the partial upload {} could not be removed, code = {}", parameters.remotePath,
            static_cast<int>(result));
        return false;
    }
    TLOG_INFO("removed the partial upload {}", parameters.remotePath);
    return true;
}

} // namespace remotecleanup
