// The terminal-search exports end to end, through the exported C functions, inside network
// namespaces that the tests create. Each test runs in a process of its own (the namespace
// re-run), so the SDK starts once per test.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "datamanager/datamanager.h"
#include "exportframe/exportframe.h"

#include "callbackrecorder.h"
#include "netns.h"
#include "tempdir.h"
#include "terminalfleet.h"
#include "testhooks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::TerminalFleet;

namespace {

CallbackRecorder g_rec[3];
template <int N> void host(unsigned short code, const char* data)
{
    g_rec[N].callback()(code, data);
}
std::mutex g_wideMutex;
std::vector<std::wstring> g_wide;
void wideHost(unsigned short, const wchar_t* data)
{
    std::lock_guard<std::mutex> lock(g_wideMutex);
    g_wide.emplace_back(data);
}

std::string payload(int i, const std::string&)
{
    return R"({"sn":"T)" + std::to_string(i) + R"(","aliasName":"屏幕)" + std::to_string(i)
        + R"(","tcpPort":16603,"syssetTcpPort":16605,"productName":"P"})";
}

std::set<std::string> serials(const CallbackRecorder& rec)
{
    std::set<std::string> out;
    for (const auto& a : rec.all()) {
        EXPECT_EQ(a.code, 0) << a.text;
        if (a.code == 0)
            out.insert(nlohmann::json::parse(a.text).at("sn").get<std::string>());
    }
    return out;
}

struct Sdk {
    explicit Sdk(const TerminalFleet& fleet)
    {
        ::setenv("TARSIC_ADAPTERS", fleet.adapter().c_str(), 1);
        root = dir.path() + "/sdk";
        EXPECT_EQ(zlInit(root.c_str(), ""), 0);
    }
    testsupport::TempDir dir;
    std::string root;
};

TEST(SearchExports, BroadcastAddressAndRangeSearchesThroughTheCFunctions)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "xa", "10.204.1", 5, payload);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    Sdk sdk(fleet);

    // Broadcast: each terminal answers on both channels, each answer is one callback.
    zlSearchTerminalAsync(&host<0>);
    ASSERT_TRUE(g_rec[0].waitFor(10, 5s));
    EXPECT_TRUE(g_rec[0].staysAt(10, 500ms));
    EXPECT_EQ(serials(g_rec[0]), (std::set<std::string> {"T0", "T1", "T2", "T3", "T4"}));
    DataManager& db = DataManager::getInstance();
    EXPECT_EQ(db.getStringFromSN("T3", TarsicFieldName::ip), fleet.address(3));
    EXPECT_EQ(db.getStringFromSN("T3", TarsicFieldName::aliasName), "屏幕3");
    EXPECT_EQ(db.getIntFromSN("T3", TarsicFieldName::syssetTcpPort), 16605);

    // One address, as JSON and as the bare text of the blocking form.
    CallbackRecorder one;
    static CallbackRecorder* current = nullptr;
    current = &one;
    auto forward = [](unsigned short code, const char* data) { current->callback()(code, data); };
    zlSearchAppointIpAsync(nlohmann::json {{"ip", fleet.address(1)}}.dump().c_str(), forward);
    ASSERT_TRUE(one.waitFor(2, 5s));
    EXPECT_TRUE(one.staysAt(2, 500ms));
    EXPECT_EQ(serials(one), (std::set<std::string> {"T1"}));
    CallbackRecorder bare;
    current = &bare;
    SerchAppointIp(fleet.address(4).c_str(), forward);
    ASSERT_TRUE(bare.waitFor(2, 5s));
    EXPECT_EQ(serials(bare), (std::set<std::string> {"T4"}));
    // The bare text given to the JSON form is no request: an empty address, no answer.
    CallbackRecorder notJson;
    current = &notJson;
    zlSearchAppointIpAsync(fleet.address(2).c_str(), forward);
    EXPECT_TRUE(notJson.staysAt(0, 500ms));

    // A range across two /24 networks: nothing. Within one: its terminals.
    CallbackRecorder across;
    current = &across;
    zlSearchRangeIpAsync(
        nlohmann::json {{"ipStart", fleet.address(0)}, {"ipEnd", "10.204.2.9"}}.dump().c_str(),
        forward);
    SerchRangeIp(R"({"ipStart":"10.204.1.9"})", forward); // unreadable: empty addresses
    EXPECT_TRUE(across.staysAt(0, 600ms));
    CallbackRecorder range;
    current = &range;
    zlSearchRangeIpAsync(
        nlohmann::json {{"ipStart", fleet.address(2)}, {"ipEnd", fleet.address(3)}}.dump().c_str(),
        forward);
    ASSERT_TRUE(range.waitFor(4, 5s));
    EXPECT_TRUE(range.staysAt(4, 500ms));
    EXPECT_EQ(serials(range), (std::set<std::string> {"T2", "T3"}));

    // The stored list, at once.
    zlFindAllTerminalsAsyncW(&wideHost);
    std::lock_guard<std::mutex> lock(g_wideMutex);
    ASSERT_EQ(g_wide.size(), 1u);
    EXPECT_NE(g_wide[0].find(L"屏幕4"), std::wstring::npos);
}

TEST(SearchExports, ASecondInitialisationLeavesTheSearchWorking)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "xb", "10.204.3", 2, payload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    Sdk sdk(fleet);
    zlSearchTerminalAsync(&host<0>);
    ASSERT_TRUE(g_rec[0].waitFor(2, 5s));
    // Initialised again: the old search object lets its ports go before the new one binds.
    ASSERT_EQ(zlInit(sdk.root.c_str(), ""), 0);
    ASSERT_EQ(zlInit((sdk.root + "/").c_str(), ""), 0);
    zlSearchTerminalAsync(&host<1>);
    ASSERT_TRUE(g_rec[1].waitFor(2, 5s));
    for (const auto& a : g_rec[1].all())
        EXPECT_EQ(a.code, 0) << a.text; // no 65302
    EXPECT_EQ(serials(g_rec[1]), (std::set<std::string> {"T0", "T1"}));
    EXPECT_TRUE(g_rec[0].staysAt(2, 300ms)) << "the old search's callback hears nothing more";
}

TEST(SearchExports, TheBlockingSearchCollectsEveryAnswerOfItsWindowOnTheCallersThread)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "xc", "10.204.4", 4, payload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    Sdk sdk(fleet);
    testhooks::setTimeoutOverride(1500);
    const auto start = std::chrono::steady_clock::now();
    serchTerminal(&host<0>);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LE(took, 2500ms);
    // Four answers with the same code: every one reaches the host.
    EXPECT_EQ(serials(g_rec[0]), (std::set<std::string> {"T0", "T1", "T2", "T3"}));
    for (const auto& a : g_rec[0].all())
        EXPECT_EQ(a.thread, std::this_thread::get_id());
    EXPECT_TRUE(g_rec[0].staysAt(4, 300ms));

    serchTerminalW(&wideHost);
    {
        std::lock_guard<std::mutex> lock(g_wideMutex);
        EXPECT_EQ(g_wide.size(), 4u);
    }
    // Nobody answers (no adapter): one callback 65535.
    ::setenv("TARSIC_ADAPTERS", "none-such", 1);
    ASSERT_EQ(zlInit(sdk.root.c_str(), ""), 0);
    serchTerminal(&host<1>);
    ASSERT_EQ(g_rec[1].count(), 1u);
    EXPECT_EQ(g_rec[1].at(0).code, 65535);
    EXPECT_EQ(g_rec[1].at(0).text, "CALLBACK TIMEOUT");
}

} // namespace
