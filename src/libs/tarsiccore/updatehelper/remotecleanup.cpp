/*
 * Sends one DELE over a libcurl control connection and reports whether it succeeded.
 * removeRemoteFile sets up an easy handle, and perform drives it through a multi handle, so that
 * the loop can ask between steps whether to give up. The handles and the command list are owned by
 * unique_ptr and freed on each way out.
 */
#include "updatehelper/remotecleanup.h"

#include "ftp/ftpclient.h"
#include "spdlogger/spdlogger.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace remotecleanup {

namespace {

// How often the wait looks whether it is abandoned.
constexpr int kLookMs = 100;

struct Easy {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct Multi {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct Commands {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Runs the handle to its end, or until it is abandoned (CURLE_ABORTED_BY_CALLBACK then).
CURLcode perform(CURL* curl, const std::function<bool()>& abandoned)
{
    std::unique_ptr<CURLM, Multi> multi(curl_multi_init());
    if (!multi)
        return CURLE_FAILED_INIT;
    if (curl_multi_add_handle(multi.get(), curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Stands when the loop ends by its condition. That is checked before the first step too, so a
    // call already abandoned does not connect.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    while (!(abandoned && abandoned())) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // The transfer has ended and its result waits as a message; with one handle added, the
        // first message is its own.
        if (running == 0) {
            int left = 0;
            const CURLMsg* message = curl_multi_info_read(multi.get(), &left);
            result = message && message->msg == CURLMSG_DONE ? message->data.result
                                                             : CURLE_FAILED_INIT;
            break;
        }
        // Sleeps until the connection has something to do or 100 ms pass, so abandoned is asked
        // again even while the server is silent.
        curl_multi_poll(multi.get(), nullptr, 0, kLookMs, nullptr);
    }
    // The easy handle has to leave before the multi handle is freed, which happens on return; the
    // caller frees the easy one later.
    curl_multi_remove_handle(multi.get(), curl);
    return result;
}

} // namespace

bool removeRemoteFile(const ns::FtpParam& parameters, const std::string& password,
    const std::function<bool()>& abandoned)
{
    std::unique_ptr<CURL, Easy> curl(curl_easy_init());
    if (!curl)
        return false;
    const std::string url
        = "ftp://" + parameters.hostIp + ":" + std::to_string(parameters.port) + "/";
    // Without a leading "*", a DELE the server refuses fails the whole transfer, so CURLE_OK
    // stands for a confirmed removal.
    const std::string command = "DELE " + parameters.remotePath;
    // libcurl keeps a pointer to this list and does not copy it, so it must live until perform
    // returns.
    std::unique_ptr<curl_slist, Commands> commands(curl_slist_append(nullptr, command.c_str()));
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    // Straight to the terminal, as every FTP handle: no proxy of the environment.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_USERNAME, parameters.username.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_QUOTE, commands.get());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FtpClient::connectBound().count()));
    // libcurl counts the reply wait in whole seconds.
    const long long stallMs = FtpClient::stallBound().count();
    // Rounded up, so that a short bound does not become 0: 200 ms gives 1 s and 1500 ms gives 2 s.
    curl_easy_setopt(
        handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((stallMs + 999) / 1000));
    const CURLcode result = perform(handle, abandoned);
    if (result != CURLE_OK) {
        if (result == CURLE_ABORTED_BY_CALLBACK)
            TLOG_WARN("the removal of the partial upload {} was abandoned", parameters.remotePath);
        else
            TLOG_WARN("the partial upload {} could not be removed, code = {}",
                parameters.remotePath, static_cast<int>(result));
        return false;
    }
    TLOG_INFO("removed the partial upload {}", parameters.remotePath);
    return true;
}

} // namespace remotecleanup
