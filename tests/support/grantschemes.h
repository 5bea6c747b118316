#pragma once

// The table of a storage grant's address against the scheme of the service that gave it, for the
// uploads that post to a grant (feedback attachments, log archives, usage records). Run inside
// TARSIC_RUN_IN_NETNS_AND_MOUNTS: the https service is a test server whose certificate the run
// trusts alone.
//
//   GrantSchemes schemes(dir, plainServer);
//   ASSERT_TRUE(schemes.ready()) << schemes.reason();
//   for (const GrantRow& row : schemes.rows("/oss")) { ...service: schemes.service(row)... }

#include "httptestserver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

enum class GrantOutcome {
    PlainSawTls, // no scheme: the plain server was greeted with TLS and got no request
    Refused, // http while the service is https: nothing sent anywhere
    StoredOnPlain, // http while the service is http: taken
    StoredOnSecure, // no scheme, the storage speaks TLS: taken
};

struct GrantRow {
    const char* name;
    bool serviceSecure; // the service's setting names https://
    std::string grant; // the address the service's reply names
    GrantOutcome outcome;
};

class GrantSchemes {
public:
    // plain: the test's plain server; a trusted https one is made beside it.
    GrantSchemes(const std::string& dir, HttpTestServer& plain)
        : m_plain(plain)
    {
        std::string cert, key;
        if (!makeSelfSignedCertificate(dir, cert, key)) {
            m_reason = "no certificate could be made";
            return;
        }
        if (!trustOnlyCertificate(cert, m_reason))
            return;
        m_secure = std::make_unique<HttpTestServer>(nlohmann::json::object(), cert, key);
        if (!m_secure->start())
            m_reason = "the https server did not start";
    }

    bool ready() const { return m_secure && m_secure->running(); }
    const std::string& reason() const { return m_reason; }
    HttpTestServer& plain() { return m_plain; }
    HttpTestServer& secure() { return *m_secure; }
    HttpTestServer& service(const GrantRow& row) { return row.serviceSecure ? secure() : m_plain; }

    // The four rows for a storage at path of either server.
    std::vector<GrantRow> rows(const std::string& path) const
    {
        const std::string plain = "127.0.0.1:" + std::to_string(m_plain.port()) + path;
        const std::string secure = "127.0.0.1:" + std::to_string(m_secure->port()) + path;
        return {{"no scheme, reaching a plain server", false, plain, GrantOutcome::PlainSawTls},
            {"no scheme, reaching a TLS server", true, secure, GrantOutcome::StoredOnSecure},
            {"http while the service is https", true, "http://" + plain, GrantOutcome::Refused},
            {"http while the service is http", false, "http://" + plain,
                GrantOutcome::StoredOnPlain}};
    }

    void setScript(const nlohmann::json& script)
    {
        m_plain.setScript(script);
        m_secure->setScript(script);
    }
    void clearRequests()
    {
        m_plain.clearRequests();
        m_secure->clearRequests();
    }

    // Checks what reached the servers after a row's upload, with path the storage's path and
    // stored the number of uploads a taken row makes.
    void expectStorage(const GrantRow& row, const std::string& path, std::size_t stored)
    {
        switch (row.outcome) {
        case GrantOutcome::PlainSawTls:
            EXPECT_GE(m_plain.tlsHellos(), 1u);
            EXPECT_EQ(requestsTo(m_plain, path), 0u) << "the upload went over plain http";
            break;
        case GrantOutcome::Refused:
            EXPECT_TRUE(m_plain.requests().empty()) << "something went to the http grant";
            EXPECT_EQ(m_plain.tlsHellos(), 0u);
            EXPECT_EQ(requestsTo(*m_secure, path), 0u);
            break;
        case GrantOutcome::StoredOnPlain:
            EXPECT_EQ(requestsTo(m_plain, path), stored);
            break;
        case GrantOutcome::StoredOnSecure:
            EXPECT_EQ(requestsTo(*m_secure, path), stored);
            break;
        }
    }

    static std::size_t requestsTo(const HttpTestServer& server, const std::string& path)
    {
        std::size_t n = 0;
        for (const HttpRequestRecord& r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

private:
    HttpTestServer& m_plain;
    std::unique_ptr<HttpTestServer> m_secure;
    std::string m_reason;
};

} // namespace testsupport
