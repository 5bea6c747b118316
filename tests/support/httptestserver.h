#pragma once

#include "childprocess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One request as the scripted HTTP server received it.
struct HttpRequestRecord {
    std::string method;
    std::string path; // with the query, as sent
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order
    std::string body; // raw bytes

    // The first header of that name (case-insensitive), or "" when there is none.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// The scripted HTTP(S) server of tests/support/httpserver.py on a free 127.0.0.1 port. The
// script (see the top of httpserver.py) decides the answers; every request is recorded.
class HttpTestServer {
public:
    // certFile/keyFile non-empty: HTTPS with that certificate.
    explicit HttpTestServer(const nlohmann::json& script = nlohmann::json::object(),
        const std::string& certFile = {}, const std::string& keyFile = {});
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool start();
    void stop();
    bool running() { return m_process.running(); }

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" (or https).
    std::string baseUrl() const;

    // Replaces the script; the next request is answered from the new one.
    void setScript(const nlohmann::json& script);
    // A script of one answer for every request.
    static nlohmann::json answer(int status, const std::string& body,
        const std::vector<std::pair<std::string, std::string>>& headers = {});

    std::vector<HttpRequestRecord> requests() const;
    // Clears the requests and the TLS hellos.
    void clearRequests();
    // Connections to a plain server that began with a TLS hello (a client that came over https);
    // they are dropped at once and are not among the requests.
    std::size_t tlsHellos() const;
    // Waits until at least count requests have been recorded since the last clearRequests().
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    std::string m_dir;
    std::string m_cert;
    std::string m_key;
    nlohmann::json m_script;
    ChildProcess m_process;
    int m_port = 0;
};

// Writes a self-signed certificate and key for 127.0.0.1 into dir with `openssl req`.
bool makeSelfSignedCertificate(const std::string& dir, std::string& certFile, std::string& keyFile);

// Inside a test run with a mount namespace of its own (TARSIC_RUN_IN_NETNS_AND_MOUNTS), makes
// certFile the one certificate of the system store that libcurl verifies peers against (it is
// mounted over the store's bundle), so that a server with that certificate passes the SDK's
// peer check. False, with the reason, elsewhere.
bool trustOnlyCertificate(const std::string& certFile, std::string& reason);

// Decodes standard base64 (used for the recorded bodies).
std::string decodeBase64(const std::string& text);

} // namespace testsupport
