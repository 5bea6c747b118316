// The guard's error lines about a terminal reply that does not read, in a real log file: the
// reply and the parser's quote of it keep no secret and no control byte, while the host's answer
// is the parser's message as before.
#include "requester/requestguard.h"

#include "errortext/errortext.h"

#include "spdlogger/spdlogger.h"

#include "callbackrecorder.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const testsupport::TempDir& logDir()
{
    static testsupport::TempDir dir;
    return dir;
}

std::string logText()
{
    static const bool started
        = SpdLogger::init(logDir().path() + "/guard.log", 10, 2, LogLevel::Debug, nullptr, false);
    EXPECT_TRUE(started);
    SpdLogger::getSpdLog()->flush();
    std::ifstream in(logDir().path() + "/guard.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ReplyCase {
    const char* name;
    std::string reply;
    std::vector<std::string> hidden; // neither in the log nor raw
};

class RequestGuardLog : public ::testing::TestWithParam<ReplyCase> { };

// A text that does not read can hold a secret the mask cannot find by its key: the guard's line
// tells its length and where the parser stopped, and the parser's error without what it last
// read.
TEST_P(RequestGuardLog, AReplyThatDoesNotReadIsLoggedByItsLength)
{
    const ReplyCase& c = GetParam();
    const std::size_t from = logText().size();
    testsupport::CallbackRecorder host;
    std::string what;
    RequestGuard::guard(
        [&] {
            try {
                const nlohmann::json parsed = nlohmann::json::parse(c.reply);
                ADD_FAILURE() << "the reply reads: " << parsed.dump();
            } catch (const nlohmann::json::exception& e) {
                what = e.what();
                throw;
            }
        },
        host.callback(), c.reply.c_str());
    ASSERT_EQ(host.count(), 1u);
    EXPECT_EQ(host.at(0).code, ERR_JSON_EXCEPTION);
    EXPECT_FALSE(what.empty());
    const std::string log = logText().substr(from);
    EXPECT_NE(log.find("json::exception"), std::string::npos) << log;
    EXPECT_EQ(log.find("last read"), std::string::npos) << c.name << ":\n" << log;
    for (const std::string& secret : c.hidden)
        EXPECT_EQ(log.find(secret), std::string::npos) << c.name << ":\n" << log;
    const std::string shown
        = "data: ****** (" + std::to_string(c.reply.size()) + " bytes, no JSON from byte ";
    EXPECT_NE(log.find(shown), std::string::npos) << c.name << ":\n" << log;
    // One line: the record's own line end only.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << c.name << ":\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Table, RequestGuardLog,
    ::testing::Values(ReplyCase {"a reply cut inside a one-time code",
                          R"({"sn":"PLAIN-1","verifyCode":"48-2913)", {"48-2913", "PLAIN-1"}},
        ReplyCase {"a reply cut inside an escaped key's value",
            R"({"sn":"PLAIN-2","\u0074oken":"tk-cut-77)", {"tk-cut-77", "PLAIN-2"}},
        ReplyCase {"a reply with a forged line and an escape sequence",
            "{\"sn\":\"PLAIN-3\"}\r\n[2026-01-01 00:00:00.000] error forged\x1b[2J",
            {"\x1b", "\n[2026-01-01", "forged"}},
        ReplyCase {
            "a binary reply", "\x01\x02\x7f{\"sn\":\"PLAIN-4\"", {"\x01", "\x7f", "PLAIN-4"}},
        ReplyCase {"a single-quoted reply", "{'sn':'PLAIN-5','token':'tk-sq-78'}",
            {"tk-sq-78", "PLAIN-5"}}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) {
        return "case" + std::to_string(info.index);
    });

} // namespace
