/*
 * Runs a Python HTTP or HTTPS server as a child process and talks to it through files in one
 * temporary directory. The script file carries the answers in, the ready file brings the port
 * back, and two logs hold the requests and TLS hellos that arrived. start() has to come first,
 * since it writes the script, launches the process and learns the port. The log readers open their
 * file afresh on each call, so they show what is on disk at that moment. The free functions make a
 * certificate, put it in place of the system bundle and decode recorded bodies.
 */
#include "httptestserver.h"

#include "netns.h"
#include "waituntil.h"

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#ifndef TARSIC_TEST_SUPPORT_DIR
// Without a directory from the build, httpserver.py is looked for in the current working
// directory.
#define TARSIC_TEST_SUPPORT_DIR "."
#endif

namespace testsupport {

namespace {

std::string lower(std::string s)
{
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A reader of path sees either the old text or the whole new one, because the text goes to a
// sibling file that is then renamed over it. The inner block closes the stream first, so
// everything buffered is flushed before the rename.
bool writeFileAtomically(const std::string& path, const std::string& text)
{
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << text;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

// An empty TMPDIR counts as unset. mkdtemp fills in the X's in place, so pattern then names the
// new directory; an empty result makes start() fail later.
std::string makeDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarsic-http-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

} // namespace

std::string HttpRequestRecord::header(const std::string& name) const
{
    const std::string wanted = lower(name);
    for (const auto& h : headers)
        if (lower(h.first) == wanted)
            return h.second;
    return {};
}

// Tells a header sent with an empty value from one that was not sent; header() gives "" for both.
bool HttpRequestRecord::hasHeader(const std::string& name) const
{
    const std::string wanted = lower(name);
    for (const auto& h : headers)
        if (lower(h.first) == wanted)
            return true;
    return false;
}

HttpTestServer::HttpTestServer(
    const nlohmann::json& script, const std::string& certFile, const std::string& keyFile)
    : m_dir(makeDir())
    , m_cert(certFile)
    , m_key(keyFile)
    , m_script(script.is_object() ? script : nlohmann::json::object())
{
}

HttpTestServer::~HttpTestServer()
{
    // The process has to end before its directory goes, as its logs and output are there. The
    // error code keeps remove_all from throwing out of the destructor.
    stop();
    std::error_code ec;
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir, ec);
}

bool HttpTestServer::start()
{
    if (m_dir.empty())
        return false;
    stop();
    const std::string ready = m_dir + "/ready";
    std::error_code ec;
    // A ready file left by an earlier start would hand the loop below the old port.
    std::filesystem::remove(ready, ec);
    setScript(m_script);
    std::vector<std::string> argv {systemPython,
        std::string(TARSIC_TEST_SUPPORT_DIR) + "/httpserver.py", "--log", m_dir + "/requests.log",
        "--script", m_dir + "/script.json", "--ready", ready, "--tls-log", m_dir + "/tls.log"};
    if (!m_cert.empty()) {
        argv.insert(argv.end(), {"--cert", m_cert, "--key", m_key});
    }
    if (!m_process.start(argv, m_dir + "/server.out"))
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Polls until a number can be read from the ready file, then checks that the port takes
    // connections. A child that has already ended stops the wait early instead of using up the 15
    // seconds.
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(ready);
        if (in >> m_port)
            return waitForPort(m_port, 5000);
        if (!m_process.running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void HttpTestServer::stop()
{
    m_process.stop();
}

std::string HttpTestServer::baseUrl() const
{
    return std::string(m_cert.empty() ? "http" : "https")
        + "://127.0.0.1:" + std::to_string(m_port);
}

void HttpTestServer::setScript(const nlohmann::json& script)
{
    // Kept in memory as well, so that start() can write it again on a restart.
    m_script = script;
    writeFileAtomically(m_dir + "/script.json", m_script.dump());
}

// Headers become two-element arrays rather than an object, which keeps their order and repeated
// names. For example answer(200, "ok", {{"A", "b"}}) gives one response with status 200, body "ok"
// and headers [["A","b"]].
nlohmann::json HttpTestServer::answer(int status, const std::string& body,
    const std::vector<std::pair<std::string, std::string>>& headers)
{
    nlohmann::json entry {{"status", status}, {"body", body}};
    nlohmann::json list = nlohmann::json::array();
    for (const auto& h : headers)
        list.push_back({h.first, h.second});
    entry["headers"] = list;
    return {{"responses", nlohmann::json::array({entry})}};
}

std::vector<HttpRequestRecord> HttpTestServer::requests() const
{
    std::vector<HttpRequestRecord> result;
    std::ifstream in(m_dir + "/requests.log");
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions off, a line that is not valid JSON yields a discarded value; that is no
        // object, so the line is skipped. A log that does not exist yet gives an empty result.
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object())
            continue;
        HttpRequestRecord r;
        r.method = j.value("method", "");
        r.path = j.value("path", "");
        for (const auto& h : j.value("headers", nlohmann::json::array()))
            if (h.is_array() && h.size() == 2)
                r.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
        r.body = decodeBase64(j.value("body", ""));
        result.push_back(std::move(r));
    }
    return result;
}

void HttpTestServer::clearRequests()
{
    // Opening with trunc is what empties the files; nothing is written. Counts in
    // waitForRequests() and tlsHellos() begin again from zero.
    std::ofstream out(m_dir + "/requests.log", std::ios::trunc);
    std::ofstream hellos(m_dir + "/tls.log", std::ios::trunc);
}

std::size_t HttpTestServer::tlsHellos() const
{
    std::ifstream in(m_dir + "/tls.log", std::ios::binary);
    return static_cast<std::size_t>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

bool HttpTestServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    // Each request is one line, written whole; counting the line ends spares decoding bodies.
    return waitUntil(
        [&] {
            std::ifstream in(m_dir + "/requests.log", std::ios::binary);
            const auto lines = std::count(
                std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
            return static_cast<std::size_t>(lines) >= count;
        },
        timeout, std::chrono::milliseconds(5));
}

// Both paths are set even when the result is false. The address stands in subjectAltName because
// clients match an IP host against that entry, and -nodes leaves the key without a passphrase.
bool makeSelfSignedCertificate(const std::string& dir, std::string& certFile, std::string& keyFile)
{
    certFile = dir + "/cert.pem";
    keyFile = dir + "/key.pem";
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                            " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '"
        + keyFile + "' -out '" + certFile + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && std::filesystem::exists(certFile);
}

bool trustOnlyCertificate(const std::string& certFile, std::string& reason)
{
    // Never over the machine's own store.
    if (!insideOwnMountNamespace()) {
        reason = "not inside a mount namespace of the test's own";
        return false;
    }
    // The bundle libcurl was built to read (Debian's curl: the one below).
    const char* bundle = "/etc/ssl/certs/ca-certificates.crt";
    // The bind mount hides the whole bundle, so other authorities are no longer trusted in this
    // namespace. Nothing here undoes it; it lasts as long as the namespace.
    if (::mount(certFile.c_str(), bundle, nullptr, MS_BIND, nullptr) != 0) {
        reason = std::string("mounting over ") + bundle + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string decodeBase64(const std::string& text)
{
    static const std::string alphabet
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned int buffer = 0;
    int bits = 0;
    for (char c : text) {
        const auto pos = alphabet.find(c);
        if (pos == std::string::npos)
            continue; // padding and line breaks
        // Each character adds six bits, and a byte leaves once eight are there. For "TWE=", T (19)
        // and W (22) make 12 bits, giving 77 'M' with 4 left; E (4) makes 10, giving 97 'a' with 2
        // left, which are dropped.
        buffer = (buffer << 6) | static_cast<unsigned int>(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace testsupport
