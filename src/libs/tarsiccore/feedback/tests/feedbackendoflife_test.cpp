// The feedback module's end of life inside its own answers and beside them. For every kind of
// answer a feedback makes on its own threads (the attachments' progress, the final answer with
// and without attachments, a refusal), a C++ host releases the module and a C host calls
// zlInit from inside that answer; and both do it from another thread while an attachment's
// storage post is under way. The call returns within the watchdog's bound and the feedback
// gives exactly one final answer: its own when it had given it, else its stop (2106).
#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "feedback/feedback.h"

#include "actinside.h"
#include "callbackrecorder.h"
#include "datamanager/datamanager.h"
#include "hostcallbacks.h"
#include "http/httphelper.h"
#include "httptestserver.h"
#include "tarsiccore/tarsiccore.h"
#include "tempdir.h"
#include "testfiles.h"
#include "watchdog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace std::chrono_literals;
using nlohmann::json;
using testsupport::ActInside;
using testsupport::answerSlot;
using testsupport::answerSlotCallback;
using testsupport::RecordedAnswer;

namespace {

constexpr auto kBound = 20s; // a release or zlInit that takes longer is taken for a deadlock

class UnusedRequester : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback callback) override
    {
        ADD_FAILURE() << "feedback sent a terminal command";
        if (callback)
            callback(1, "unexpected");
    }
};

// The C++ host releases its module; the C host starts the SDK anew.
enum class Form { Release, Restart };
const char* formName(Form form)
{
    return form == Form::Release ? "released" : "zlInit";
}

int status(const RecordedAnswer& a)
{
    return json::parse(a.text, nullptr, false).value("status", -1);
}
bool isProgress(const RecordedAnswer& a)
{
    return a.code == 0 && status(a) == 7;
}
bool isFinal(const RecordedAnswer& a)
{
    return !isProgress(a);
}

const std::string& sdkRoot()
{
    static testsupport::TempDir dir;
    static const std::string root = [] {
        ::setenv("TARSIC_INTERNET_PROBE_HOST", "localhost", 1);
        const std::string r = dir.path() + "/sdk";
        EXPECT_EQ(zlInit(r.c_str(), "credentials"), 0);
        return r;
    }();
    return root;
}

const std::string kTokenReply
    = R"({"logid":"1","status":0,"errmsg":"","data":{"token":"fb-token","expire":60}})";
const std::string kRefusedToken
    = R"({"logid":"1","status":1,"errmsg":"refused","data":{"token":"","expire":0}})";
const std::string kFeedbackReply = R"({"logid":"L-7","status":0,"data":"thanks"})";

class FeedbackEndOfLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdkRoot();
        ASSERT_TRUE(m_server.start());
        ::setenv("TARSIC_FEEDBACK_HOST", m_server.baseUrl().c_str(), 1);
        m_first = m_dir.file("first.txt");
        m_second = m_dir.file("photo.png");
        testsupport::writeRandomFile(m_first, 1000, 1);
        testsupport::writeRandomFile(m_second, 3000, 2);
    }
    void TearDown() override { answerSlot<0>() = nullptr; }

    // Each storage post waits storageDelay seconds, the token reply tokenDelay.
    void script(const std::string& token, double storageDelay, double tokenDelay = 0)
    {
        const json auth = {{"logid", "2"}, {"status", 0}, {"errmsg", ""},
            {"data",
                {{"accessid", "FB-AID"}, {"host", m_server.baseUrl() + "/oss"},
                    {"policy", "FB-POL"}, {"signature", "FB-SIG"}, {"expire", 5},
                    {"callback", "FB-CB"}, {"dir", "feedback/7"}}}};
        json storage = {{"path", "/oss"}, {"status", 200}, {"body", "stored"}};
        if (storageDelay > 0)
            storage["delay"] = storageDelay;
        m_server.setScript({{"responses",
            json::array({{{"path", "/app/getToken"}, {"body", token}, {"delay", tokenDelay}},
                {{"path", "/app/getOssUploadAuthInfo"}, {"body", auth.dump()}}, storage,
                {{"path", "/app/feedback"}, {"body", kFeedbackReply}}})}});
    }

    std::string request(bool attachments) const
    {
        json r = {{"sn", "FB-EOL-1"}, {"contact", "ops@example.invalid"}, {"description", "d"}};
        if (attachments)
            r["attacheds"] = json::array({{{"dir", m_first}}, {{"dir", m_second}}});
        return r.dump();
    }

    // Starts a feedback on the module (C++ form) or through the export (C form).
    void send(Form form, testsupport::HeldModule<Feedback>& module, const std::string& text,
        const ActInside& host)
    {
        if (form == Form::Release) {
            module->uploadFeedbackInfo(text, host.callback());
        } else {
            answerSlot<0>() = host.callback();
            zlUploadFeedbackInfoAsync(text.c_str(), &answerSlotCallback<0>);
        }
    }

    std::unique_ptr<Feedback> newModule()
    {
        return std::make_unique<Feedback>(m_requester, DataManager::getInstance(), m_http);
    }

    static void restart() { EXPECT_EQ(zlInit(sdkRoot().c_str(), "credentials"), 0); }

    static void expectOneFinal(const ActInside& host, unsigned short code)
    {
        ASSERT_TRUE(host.answers().waitForAnswer(isFinal, 30s)) << "no final answer";
        EXPECT_TRUE(host.answers().staysAt(host.answers().count(), 800ms))
            << "answers after the end";
        const auto answers = host.answers().all();
        EXPECT_EQ(std::count_if(answers.begin(), answers.end(), isFinal), 1);
        EXPECT_EQ(answers.back().code, code) << answers.back().text;
    }

    testsupport::TempDir m_dir;
    testsupport::HttpTestServer m_server;
    UnusedRequester m_requester;
    HttpHelper m_http;
    std::string m_first;
    std::string m_second;
};

TEST_F(FeedbackEndOfLife, InsideEachAnswerOfAFeedbackTheModuleMayGo)
{
    struct Case {
        const char* name;
        bool attachments;
        ActInside::Matches inside;
        unsigned short finalCode;
        const std::string& token;
        double storageDelay;
    };
    const std::vector<Case> cases = {
        {"progress", true, isProgress, 2106, kTokenReply, 1.0},
        {"final answer with attachments", true, isFinal, 0, kTokenReply, 0},
        {"final answer without attachments", false, isFinal, 0, kTokenReply, 0},
        {"token refused", true, isFinal, 65382, kRefusedToken, 0},
    };
    for (const Form form : {Form::Release, Form::Restart}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + formName(form));
            script(c.token, c.storageDelay);
            testsupport::HeldModule<Feedback> module(newModule());
            ActInside host(c.inside, 1, [&] {
                if (form == Form::Release)
                    module.release();
                else
                    restart();
            });
            send(form, module, request(c.attachments), host);
            host.arm();
            host.mustHaveActedWithin(kBound, std::string("the end inside ") + c.name);
            expectOneFinal(host, c.finalCode);
            answerSlot<0>() = nullptr;
        }
    }
}

// Another host thread releases the module (or starts the SDK anew) while the feedback waits for
// its token or while an attachment is being posted to the storage: the call returns and the
// feedback ends with its stop, once, and nothing further is sent.
TEST_F(FeedbackEndOfLife, AFeedbackWhoseModuleGoesInEachPhaseEndsWithItsStop)
{
    struct Phase {
        const char* name;
        double tokenDelay;
        double storageDelay;
        std::size_t requests; // the phase has begun once the server has them
    };
    for (const Phase& phase :
        {Phase {"token", 0.5, 0, 1}, Phase {"attachment's storage post", 0, 5.0, 3}}) {
        for (const Form form : {Form::Release, Form::Restart}) {
            SCOPED_TRACE(std::string(phase.name) + ", " + formName(form));
            script(kTokenReply, phase.storageDelay, phase.tokenDelay);
            m_server.clearRequests();
            testsupport::HeldModule<Feedback> module(newModule());
            ActInside host([](const RecordedAnswer&) { return false; }, 1, [] {});
            send(form, module, request(true), host);
            ASSERT_TRUE(m_server.waitForRequests(phase.requests, 10s));
            testsupport::mustEndWithin(
                kBound, std::string("the end beside the ") + phase.name, [&] {
                    if (form == Form::Release)
                        module.release();
                    else
                        restart();
                });
            expectOneFinal(host, 2106);
            EXPECT_EQ(host.answers().all().back().text, "feedBack stop upload!");
            // A token that came after the end leads no further.
            EXPECT_EQ(m_server.requests().size(), phase.requests);
            answerSlot<0>() = nullptr;
        }
    }
}

} // namespace
