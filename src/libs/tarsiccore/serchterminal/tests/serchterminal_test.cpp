// The terminal search inside network namespaces that the tests create: simulated terminals
// answer from a peer namespace, each from an address of its own.
#include "../../programeditor/tests/transferterminal.h"
#include "serchterminal/serchterminal.h"

#include "datamanager/datamanager.h"
#include "records/search/searchrecords.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include "../../logupload/tests/logtestsupport.h"
#include "ftp/ftpclient.h"
#include "http/httphelper.h"
#include "layouttemplates/layouttemplates.h"
#include "logupload/logsdownloadandupload.h"
#include "programeditor/programeditor.h"
#include "settings/settings.h"
#include "udp/udphelper.h"

#include "callbackrecorder.h"
#include "netns.h"
#include "simulatorlink.h"
#include "tempdir.h"
#include "terminalfleet.h"
#include "terminalsimulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

using namespace std::chrono_literals;
using testsupport::CallbackRecorder;
using testsupport::TerminalFleet;

namespace {

// Only the serial number and the alias depend on the index: terminal 2 answers as SN2 with the
// alias "screen 2". The values that the tests compare with literals, such as port 16603 and
// rotation 90, come from here, so a change has to be made in both places.
std::string terminalPayload(int i, const std::string& /*ip*/)
{
    return R"({"sn":"SN)" + std::to_string(i) + R"(","productName":"Player","width":1920,)"
        + R"("height":1080,"aliasName":"screen )" + std::to_string(i)
        + R"(","tcpPort":16603,"ftpPort":16621,"syssetTcpPort":16605,"syssetFtpPort":16622,)"
        + R"("platform":"android","key":"k","privacy":false,"logined":true,"rotation":90,)"
        + R"("loginedUsernames":["admin"],"username":["admin","guest"]})";
}

// Opens the process-wide DataManager on a folder of its own for one test. The destructor body runs
// before the member folder is destroyed, so the database is closed while its file still exists.
// Tests declare this before the search object, which is therefore destroyed first and cannot store
// through a closed database.
struct Store {
    Store() { EXPECT_TRUE(DataManager::getInstance().init(dir.path() + "/", "tarsiccore.db")); }
    ~Store() { DataManager::getInstance().close(); }
    testsupport::TempDir dir;
};

// Repeated answers of one terminal collapse into one entry, so the tests check the number of
// callbacks on the recorder and use this map only for content.
std::map<std::string, ns::SearchResponseData> bySn(const CallbackRecorder& rec)
{
    std::map<std::string, ns::SearchResponseData> out;
    for (const auto& answer : rec.all()) {
        EXPECT_EQ(answer.code, 0) << answer.text;
        // An error answer carries a message instead of a terminal description. It has already
        // failed the test above, and parsing its text would throw and hide that failure.
        if (answer.code != 0)
            continue;
        ns::SearchResponseData record;
        ns::from_json(nlohmann::json::parse(answer.text), record);
        out[record.sn] = record;
    }
    return out;
}

// Only the fleet's adapter takes part in discovery.
void useAdapter(const TerminalFleet& fleet)
{
    ::setenv("TARSIC_ADAPTERS", fleet.adapter().c_str(), 1);
}

TEST(SerchTerminalSearch, BroadcastReportsEveryTerminalOnceAndStoresItsFields)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    // With false as the last argument a terminal answers on one channel only, so four terminals
    // give four answers instead of eight.
    TerminalFleet fleet(peer, "sa", "10.203.1", 4, terminalPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    Store store;
    SerchTerminal search(DataManager::getInstance(), SerchTerminal::Ports {});
    CallbackRecorder rec;
    search.serchTerminal(rec.callback(), false, "255.255.255.255", 16601);
    // A search never reports its end, so completeness takes two checks: the expected count is
    // reached, and it then stays there for half a second.
    ASSERT_TRUE(rec.waitFor(4, 5s));
    EXPECT_TRUE(rec.staysAt(4, 500ms)) << "one answer per terminal";

    const auto found = bySn(rec);
    ASSERT_EQ(found.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const std::string sn = "SN" + std::to_string(i);
        ASSERT_EQ(found.count(sn), 1u);
        const auto& r = found.at(sn);
        EXPECT_EQ(r.ip, fleet.address(i)); // the address the answer came from
        EXPECT_EQ(r.productName, "Player");
        EXPECT_EQ(r.width, 1920);
        EXPECT_EQ(r.tcpPort, 16603);
        // Both names from the answer reach the host, although storeSearchAnswer does not write
        // this list to the row.
        EXPECT_EQ(r.username, (std::vector<std::string> {"admin", "guest"}));
        EXPECT_FALSE(r.hasPassWord);
        EXPECT_TRUE(r.password.empty());

        DataManager& db = DataManager::getInstance();
        // The row is read as soon as the callbacks have been counted. This works only because an
        // answer's fields are stored before it is reported.
        EXPECT_EQ(db.getStringFromSN(sn, TarsicFieldName::ip), fleet.address(i));
        EXPECT_EQ(db.getIntFromSN(sn, TarsicFieldName::tcpPort), 16603);
        EXPECT_EQ(db.getIntFromSN(sn, TarsicFieldName::syssetTcpPort), 16605);
        EXPECT_EQ(db.getIntFromSN(sn, TarsicFieldName::rotation), 90);
        EXPECT_EQ(
            db.getStringFromSN(sn, TarsicFieldName::aliasName), "screen " + std::to_string(i));
        // The list is kept as compact JSON text, so the comparison is exact down to the missing
        // spaces.
        EXPECT_EQ(db.getStringFromSN(sn, TarsicFieldName::loginedUsernames), R"(["admin"])");
        // The answer calls this flag "logined"; in the row it is the loginedbyothers column,
        // stored as "1".
        EXPECT_TRUE(db.getBoolFromSN(sn, TarsicFieldName::loginedbyothers));
        EXPECT_FALSE(db.getBoolFromSN(sn, TarsicFieldName::privacy));
    }
    // Every terminal got the search from the one allowed adapter on channel 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fleet.datagramsOf(i), 1u);
}

TEST(SerchTerminalSearch, StoredDetailsJoinTheAnswerAndTheStoredListReadsBack)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "sb", "10.203.2", 1, terminalPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    Store store;
    DataManager& db = DataManager::getInstance();
    // These columns are not among those a search answer writes, so values seeded before the search
    // survive it and are joined to the report. The simulated terminal sends none of them, which
    // means that whatever appears in the report must come from the store.
    db.setStringWithSN("SN0", TarsicFieldName::firmwareInfo, R"({"mainVersion":"1.4.2"})");
    db.setStringWithSN("SN0", TarsicFieldName::screenMosaicInfo, R"({"order":3})");
    db.setStringWithSN("SN0", TarsicFieldName::productInfo, "not json"); // left at its default
    db.setIntWithSN("SN0", TarsicFieldName::rememberPwd, 1);
    // Logged in: the answer leaves the address the session was opened with.
    db.setStringWithSN("SN0", TarsicFieldName::ip, fleet.address(0));
    // The state makes this a terminal with a session and is also what the reported terminalState
    // is filled from.
    TarsicCoreCommon::setTerminalStates("SN0", TCP_MODE_COMMAND, LoginedBySelf);

    SerchTerminal search(db, SerchTerminal::Ports {});
    CallbackRecorder rec;
    search.serchAppointIp(rec.callback(), true, fleet.address(0).c_str(), 16601);
    ASSERT_TRUE(rec.waitFor(1, 5s));
    const auto found = bySn(rec);
    ASSERT_EQ(found.count("SN0"), 1u);
    const auto& r = found.at("SN0");
    EXPECT_EQ(r.firmwareInfo.mainVersion, "1.4.2");
    EXPECT_EQ(r.screenMosaicInfo.order, 3);
    // The stored product text is no JSON, so reading it fails and the member keeps its default,
    // while the texts beside it are still read.
    EXPECT_EQ(r.productInfo.productInfo.modelId, 0);
    const auto raw = nlohmann::json::parse(rec.at(0).text);
    EXPECT_EQ(raw.at("hasPassWord"), true); // written, never read back
    EXPECT_EQ(raw.at("password"), "");
    EXPECT_EQ(r.terminalState, 3);
    // The state belongs to the process and not to the store, so closing the store would not reset
    // it.
    TarsicCoreCommon::setTerminalStates("SN0", TCP_MODE_COMMAND, NotConnected);

    CallbackRecorder all;
    search.findAllTerminalsFromDb(all.callback());
    ASSERT_EQ(all.count(), 1u); // on the calling thread, before the call returned
    const auto list = nlohmann::json::parse(all.at(0).text);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 1u);
    ns::SearchResponseData stored;
    // The entries of the stored list have the same form as a search answer, so the same reader
    // takes them.
    ns::from_json(list[0], stored);
    EXPECT_EQ(stored.sn, "SN0");
    EXPECT_EQ(stored.ip, fleet.address(0));
    EXPECT_EQ(stored.loginedUsernames, (std::vector<std::string> {"admin"}));
    EXPECT_EQ(stored.firmwareInfo.mainVersion, "1.4.2");
}

TEST(SerchTerminalSearch, SingleAddressAndRangesFindOnlyTheirTerminals)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "sc", "10.203.3", 5, terminalPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    Store store;
    SerchTerminal search(DataManager::getInstance(), SerchTerminal::Ports {});

    CallbackRecorder single;
    search.serchAppointIp(single.callback(), true, fleet.address(2).c_str(), 16601);
    ASSERT_TRUE(single.waitFor(1, 5s));
    EXPECT_TRUE(single.staysAt(1, 500ms));
    EXPECT_EQ(bySn(single).count("SN2"), 1u);
    // The neighbour received no datagram at all, which shows that the search went to one address
    // and was not a broadcast with its answers filtered.
    EXPECT_EQ(fleet.datagramsOf(1), 0u);

    // Terminals 1 to 3.
    CallbackRecorder range;
    // Both ends belong to the range, so addresses 1 to 3 give three answers. Terminals 0 and 4 sit
    // just outside and would reveal a bound that is off by one.
    search.serchAppointRangeIp(
        range.callback(), fleet.address(1).c_str(), fleet.address(3).c_str(), 16601);
    ASSERT_TRUE(range.waitFor(3, 5s));
    EXPECT_TRUE(range.staysAt(3, 500ms));
    const auto found = bySn(range);
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(found.count("SN0"), 0u);
    EXPECT_EQ(found.count("SN4"), 0u);

    // Refused ranges send nothing and call back nothing.
    const std::vector<std::pair<std::string, std::string>> refused {
        {"10.203.3.2", "10.203.4.6"}, // two /24 networks
        {fleet.address(3), fleet.address(1)}, // start after end
        {"10.203.3", "10.203.3.6"}, // not an address
        {"", ""},
    };
    // Each refused range gets a new recorder, so the zero count belongs to that range alone.
    // Silence can only be shown by waiting.
    for (const auto& [start, end] : refused) {
        CallbackRecorder none;
        search.serchAppointRangeIp(none.callback(), start.c_str(), end.c_str(), 16601);
        EXPECT_TRUE(none.staysAt(0, 300ms)) << start << " - " << end;
    }
    // Terminals 0 and 4 lay outside the two accepted searches as well, so their zero counts cover
    // the whole test. Terminals 1 to 3 have already been reached and could not show this.
    EXPECT_EQ(fleet.datagramsOf(0), 0u);
    EXPECT_EQ(fleet.datagramsOf(4), 0u);
}

TEST(SerchTerminalSearch, BadAnswersGiveClearCodesAndStoreNothing)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    // Terminal i answers with entry i. Plain text, a port given as text and a width given as text
    // fail in the reader with 16; the object without "sn" and the array have no serial number and
    // give 65313. That makes three answers of the first kind and two of the second.
    const std::vector<std::string> payloads {"this is not json",
        R"({"sn":"OK1","tcpPort":"sixteen"})", R"({"productName":"x"})", R"([1,2,3])",
        R"({"sn":"GOOD","width":"1"})"};
    TerminalFleet fleet(
        peer, "sd", "10.203.5", 5, [&](int i, const std::string&) { return payloads[i]; }, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    Store store;
    SerchTerminal search(DataManager::getInstance(), SerchTerminal::Ports {});
    CallbackRecorder rec;
    search.serchTerminal(rec.callback(), false, "255.255.255.255", 16601);
    ASSERT_TRUE(rec.waitFor(5, 5s));
    // The terminals answer in no fixed order and the codes repeat, so the comparison needs a
    // container that ignores order but keeps duplicates.
    std::multiset<unsigned short> codes;
    for (const auto& a : rec.all())
        codes.insert(a.code);
    // Not JSON and three wrong types: the reader's failure; no serial number: 65313.
    EXPECT_EQ(codes, (std::multiset<unsigned short> {16, 16, 16, 65313, 65313}));
    for (const auto& a : rec.all()) {
        if (a.code == 16) {
            // nlohmann::json begins its exception texts this way, so finding the prefix shows that
            // the reader's own message reached the host.
            EXPECT_NE(a.text.find("[json.exception."), std::string::npos) << a.text;
        }
    }
    // Two of the answers do name a serial number, OK1 and GOOD, yet leave no row: one field of the
    // wrong type rejects the whole answer before anything is stored.
    EXPECT_TRUE(DataManager::getInstance().getAllDataFromSNTable().empty());
}

TEST(SerchTerminalSearch, ADatagramThatIsNoDiscoveryReplyIsIgnored)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "se", "10.203.6", 1, terminalPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    Store store;
    SerchTerminal search(DataManager::getInstance(), SerchTerminal::Ports {});
    CallbackRecorder rec;
    search.serchTerminal(rec.callback(), false, "255.255.255.255", 16601);
    // The proper answer comes first and opens the count: one callback and one row. The later
    // expectations of two callbacks and still one row build on it.
    ASSERT_TRUE(rec.waitFor(1, 5s));
    // Datagrams to the search port that are no discovery reply (short, zeros, another frame
    // type) are dropped; a discovery reply whose payload is no JSON answers 16.
    testsupport::SimFrame request;
    request.type = 0x5251;
    request.payload = "{}";
    testsupport::SimFrame bad;
    // Type and what are the same as in sendAnswer, so this frame passes as a discovery reply and
    // only its payload is at fault.
    bad.type = 0x8855;
    bad.what = 0x81;
    bad.payload = "{not json";
    const std::vector<std::string> junk {
        "x", std::string(24, '\0'), testsupport::simEncode(request), testsupport::simEncode(bad)};
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    // This has to equal the default channel 0 local port, because the search object was made with
    // default Ports.
    to.sin_port = htons(16600);
    ::inet_pton(AF_INET, fleet.hostAddress().c_str(), &to.sin_addr);
    // The three datagrams to be dropped go out before the one that is answered. Had one of them
    // been reported too, the count would rise above two.
    for (const auto& bytes : junk)
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    ASSERT_TRUE(rec.waitFor(2, 3s));
    // Index 0 is the terminal's proper answer, so the reply to the broken payload is the second
    // entry.
    EXPECT_EQ(rec.at(1).code, 16);
    EXPECT_TRUE(rec.staysAt(2, 500ms));
    // The single row is that of SN0; the frame with the unreadable payload added none.
    EXPECT_EQ(DataManager::getInstance().getAllDataFromSNTable().size(), 1u);
}

TEST(SerchTerminalSearch, PortInUseAnswersOncePerChannel)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "sf", "10.203.7", 1, terminalPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    Store store;
    // This object never searches. Its existence is enough to hold the ports, which it binds
    // without waiting for a first search.
    SerchTerminal first(DataManager::getInstance(), SerchTerminal::Ports {});
    // A second object cannot bind the same ports while the first holds them.
    SerchTerminal second(DataManager::getInstance(), SerchTerminal::Ports {});
    CallbackRecorder rec;
    second.serchTerminal(rec.callback(), false, "255.255.255.255", 16601);
    // The count is taken without waiting, so an implementation that reported the busy ports from
    // another thread would fail here.
    ASSERT_EQ(rec.count(), 2u); // at once, on the calling thread
    for (const auto& a : rec.all()) {
        EXPECT_EQ(a.code, 65302);
        EXPECT_FALSE(a.text.empty());
    }
    // The terminal got nothing: a channel that could not bind does not send its search from some
    // other port.
    EXPECT_EQ(fleet.datagramsOf(0), 0u);
}

// The answer a terminal gives, sent from the address `from` (bound there) to the search port of
// the SDK's adapter, whether or not a search asked for it.
void sendAnswer(const std::string& from, const std::string& to, const std::string& payload)
{
    testsupport::SimFrame reply;
    reply.type = 0x8855;
    reply.what = 0x81;
    reply.payload = payload;
    const std::string bytes = testsupport::simEncode(reply);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // A failed ASSERT leaves only this helper, not the calling test, which then fails later when
    // the answer it waits for does not arrive.
    ASSERT_GE(fd, 0);
    sockaddr_in source {};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    // Binding fixes the sender address, which the search takes as the terminal's address. The port
    // stays 0, so the system picks a free one.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
    sockaddr_in to_ {};
    to_.sin_family = AF_INET;
    to_.sin_port = htons(16600);
    ::inet_pton(AF_INET, to.c_str(), &to_.sin_addr);
    EXPECT_EQ(
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_),
        static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The fixed values differ from those the tests seed, for example 17603 against 16603, so a stored
// column shows whether it came from this answer or from before. Both FTP ports get the same
// number, so a test can redirect them together.
std::string answerNaming(const std::string& sn, int ftpPort)
{
    return nlohmann::json {{"sn", sn}, {"productName", "moved"}, {"aliasName", "answered"},
        {"tcpPort", 17603}, {"ftpPort", ftpPort}, {"syssetTcpPort", 17605},
        {"syssetFtpPort", ftpPort}}
        .dump();
}

// The fleet's own terminal answers the broadcasts too, so tests pick out their answer by serial
// number and not by count.
bool reportsSn(const testsupport::RecordedAnswer& a, const std::string& sn)
{
    // With exceptions switched off, an error text gives a discarded value, which is no object, and
    // the function returns false instead of throwing inside a wait.
    const auto document = nlohmann::json::parse(a.text, nullptr, false);
    return a.code == 0 && document.is_object() && document.value("sn", "") == sn;
}

// Unsolicited answers: a terminal with a session keeps its address, ports and product name (the
// host still hears the answer, and its other fields are stored), an answer past the window
// after the search changes nothing, and a terminal without a session still moves with a fresh
// answer.
TEST(SerchTerminalSearch, AnswersMoveOnlyTerminalsWithoutASessionAndOnlyWithinTheWindow)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "sg", "10.203.8", 1, terminalPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    ::setenv("TARSIC_SEARCH_ANSWER_WINDOW_MS", "400", 1);
    Store store;
    DataManager& db = DataManager::getInstance();
    SerchTerminal search(db, SerchTerminal::Ports {});
    // The two inputs, session and lateness, are tried in their four combinations. An answer is
    // reported whenever it is in time, and it moves the terminal only when there is no session as
    // well.
    struct Case {
        const char* name;
        bool loggedIn;
        bool late; // sent after the window
        bool moves;
        bool reported;
    };
    const std::vector<Case> cases {
        {"no session, within the window", false, false, true, true},
        {"session, within the window", true, false, false, true},
        {"no session, past the window", false, true, false, false},
        {"session, past the window", true, true, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new serial number for each case keeps the row, the log-in state and a straggling
        // answer of one case out of the next.
        const std::string sn = "MOVE" + std::to_string(++n);
        db.setMapValueFromSN(sn,
            {{TarsicFieldName::sn, sn}, {TarsicFieldName::ip, "127.0.0.2"},
                {TarsicFieldName::tcpPort, "16603"}, {TarsicFieldName::ftpPort, "2121"},
                {TarsicFieldName::syssetTcpPort, "16605"}, {TarsicFieldName::syssetFtpPort, "2122"},
                {TarsicFieldName::productName, "Player"}, {TarsicFieldName::aliasName, "before"}});
        // The state must be set before the answer arrives, because the decision to keep the stored
        // address is taken while the answer is handled.
        TarsicCoreCommon::setTerminalStates(
            sn, TCP_MODE_COMMAND, c.loggedIn ? LoginedBySelf : NotConnected);
        CallbackRecorder rec;
        search.serchTerminal(rec.callback(), false, "255.255.255.255", 16601);
        // 800 ms is twice the window of 400 ms set above, which leaves room for timing differences
        // on a slow machine.
        if (c.late)
            std::this_thread::sleep_for(800ms);
        sendAnswer("127.0.0.1", fleet.hostAddress(), answerNaming(sn, 3131));
        const auto mine = [&](const testsupport::RecordedAnswer& a) { return reportsSn(a, sn); };
        if (c.reported) {
            ASSERT_TRUE(rec.waitForAnswer(mine, 5s));
        } else {
            // The recorder may well hold the fleet terminal's own answer here, so the check looks
            // for this serial number and does not demand an empty recorder.
            std::this_thread::sleep_for(500ms);
            for (const auto& a : rec.all())
                EXPECT_FALSE(mine(a)) << a.text;
        }
        // These six fields are the ones storeSearchAnswer drops for a terminal with a session. A
        // field added to that list belongs in both maps here.
        const std::map<TarsicFieldName, std::string> moved {{TarsicFieldName::ip, "127.0.0.1"},
            {TarsicFieldName::tcpPort, "17603"}, {TarsicFieldName::ftpPort, "3131"},
            {TarsicFieldName::syssetTcpPort, "17605"}, {TarsicFieldName::syssetFtpPort, "3131"},
            {TarsicFieldName::productName, "moved"}};
        const std::map<TarsicFieldName, std::string> kept {{TarsicFieldName::ip, "127.0.0.2"},
            {TarsicFieldName::tcpPort, "16603"}, {TarsicFieldName::ftpPort, "2121"},
            {TarsicFieldName::syssetTcpPort, "16605"}, {TarsicFieldName::syssetFtpPort, "2122"},
            {TarsicFieldName::productName, "Player"}};
        for (const auto& [field, value] : c.moves ? moved : kept)
            EXPECT_EQ(db.getStringFromSN(sn, field), value) << DataManager::getField(field);
        // The fields a session does not depend on follow every answer that is taken.
        EXPECT_EQ(
            db.getStringFromSN(sn, TarsicFieldName::aliasName), c.reported ? "answered" : "before");
        // The state outlives the loop and the store, so it is put back before the next case.
        TarsicCoreCommon::setTerminalStates(sn, TCP_MODE_COMMAND, NotConnected);
    }
    ::unsetenv("TARSIC_SEARCH_ANSWER_WINDOW_MS");
}

// A window above the bound of the settings acts as the bound: the time since the search is
// compared in nanoseconds, and 1e13 ms of them overflowed, so that every answer was dropped.
TEST(SerchTerminalSearch, AWindowAboveTheBoundStillTakesAnswers)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "sw", "10.203.10", 1, terminalPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    Store store;
    DataManager& db = DataManager::getInstance();
    SerchTerminal search(db, SerchTerminal::Ports {});
    int n = 0;
    // The first value is 1e13 ms, which is 1e19 ns and above the signed 64-bit limit of about
    // 9.22e18. The second is that limit itself, taken as milliseconds.
    for (const char* window : {"10000000000000", "9223372036854775807"}) {
        SCOPED_TRACE(window);
        ::setenv("TARSIC_SEARCH_ANSWER_WINDOW_MS", window, 1);
        // The search object was made before the variable was set, so the window is not something
        // fixed when the object is constructed.
        EXPECT_EQ(UdpHelper::answerWindow(), std::chrono::milliseconds(Settings::maxBoundMs));
        const std::string sn = "WINDOW" + std::to_string(++n);
        CallbackRecorder rec;
        search.serchTerminal(rec.callback(), false, "255.255.255.255", 16601);
        // The answer follows the search at once, so even a short window would take it; only a
        // limit that had wrapped round would drop it.
        sendAnswer("127.0.0.1", fleet.hostAddress(), answerNaming(sn, 3131));
        EXPECT_TRUE(rec.waitForAnswer(
            [&](const testsupport::RecordedAnswer& a) { return reportsSn(a, sn); }, 5s));
        EXPECT_EQ(db.getStringFromSN(sn, TarsicFieldName::productName), "moved");
    }
    ::unsetenv("TARSIC_SEARCH_ANSWER_WINDOW_MS");
}

// Stands in for the requester where no terminal command may be sent. A request fails the test but
// is still answered, so code waiting for the callback ends instead of hanging.
class NoCommands : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback callback) override
    {
        ADD_FAILURE() << "a terminal command was sent";
        if (callback)
            callback(1, "unexpected");
    }
};

// The terminal's side of a program transfer: 30/3/9 names the folders, 30/3/13 confirms.
testsupport::SimAnswer transferAnswer(const testsupport::SimFrame& req)
{
    if (req.what == 30 && req.requestAction() == 9) {
        return testsupport::SimAnswer::reply(req, 0, transfertest::folders());
    }
    // Requests other than the one for the folders, the confirmation included, succeed with an
    // empty object.
    return testsupport::SimAnswer::reply(req, 0, "{}");
}

// A program folder made by the editor, as a host sends it.
std::string programRequest(ProgramEditor& editor, const std::string& sn, const std::string& dir)
{
    // The returned id is part of the folder's name: id 12 gives dir/program12. The request below
    // therefore has to be built after the folder was made.
    const std::int64_t id = transfertest::makeProgramFolder(editor, dir);
    // The request names the icon by its path, so the file is created before the request is handed
    // over.
    testsupport::writeRandomFile(dir + "/thumb.png", 3000, 7);
    return nlohmann::json {{"sn", sn}, {"programName", "p"}, {"deviceIdentifier", "dev"},
        {"iconPath", dir + "/thumb.png"}, {"iconName", "icon.png"},
        {"sendProgramFilePaths",
            {{"programPath", dir + "/program" + std::to_string(id)},
                {"mediasPath", nlohmann::json::object()}}}}
        .dump();
}

// The fault seen: after a log-in, one answer from the terminal's own address naming other FTP
// ports sent the next log download, with the terminal's FTP credentials, to another server.
TEST(SerchTerminalSearch, AnAnswerDoesNotSendALoggedInTerminalsTransfersElsewhere)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::PeerNamespace peer;
    TerminalFleet fleet(peer, "sh", "10.203.9", 1, terminalPayload, false);
    ASSERT_TRUE(fleet.ok()) << fleet.error();
    useAdapter(fleet);
    ::setenv("TARSIC_FTP_PASSWORD_SUFFIX", logtest::kFtpSuffix, 1);
    TarsicCoreCommon::setSource(ENUM_TYPE_SDK, PLATFORM_TYPE_SDK);
    Store store;
    DataManager& db = DataManager::getInstance();
    const std::string sn = "SESSIONSN01";
    testsupport::TempDir files;
    const std::string terminalRoot = files.path() + "/terminal";
    const std::string otherRoot = files.path() + "/other";
    const auto expected = logtest::writeFixture(terminalRoot, 1);
    logtest::writeFixture(otherRoot, 1, 0, 7);
    // Both servers accept the password derived from the same serial number. A transfer sent to the
    // wrong one would log in there and leave traces, instead of failing for an unrelated reason.
    logtest::LogFtpServer terminalFtp(terminalRoot, logtest::ftpPassword(sn));
    logtest::LogFtpServer otherFtp(otherRoot, logtest::ftpPassword(sn));
    ASSERT_TRUE(terminalFtp.start());
    ASSERT_TRUE(otherFtp.start());
    logtest::storeTerminal(sn, terminalFtp.port());
    // Both FTP ports point at the terminal's server, so a change of either one by the answer shows
    // up.
    db.setIntWithSN(sn, TarsicFieldName::syssetFtpPort, terminalFtp.port());

    // Logged in to the terminal at 127.0.0.1.
    testsupport::TerminalSimulator terminal {{"127.0.0.1", 0}};
    terminal.setScript(transferAnswer);
    const auto requester = testsupport::loopbackRequester(terminal.port());
    // The log-in has to come before the search answer: the session is what protects the stored
    // ports. The wrapper is needed because a fatal failure inside the helper would otherwise let
    // the test run on without a session.
    ASSERT_NO_FATAL_FAILURE(testsupport::logInAt(*requester, sn));

    // One answer from the terminal's own address naming the other server's port.
    SerchTerminal search(db, SerchTerminal::Ports {});
    CallbackRecorder rec;
    search.serchTerminal(rec.callback(), false, "255.255.255.255", 16601);
    sendAnswer("127.0.0.1", fleet.hostAddress(), answerNaming(sn, otherFtp.port()));
    // The transfers must not start until the answer has been handled; otherwise they could reach
    // the right server merely by being earlier.
    ASSERT_TRUE(rec.waitForAnswer(
        [&](const testsupport::RecordedAnswer& a) { return reportsSn(a, sn); }, 5s));
    EXPECT_EQ(db.getStringFromSN(sn, TarsicFieldName::ip), "127.0.0.1");
    EXPECT_EQ(db.getIntFromSN(sn, TarsicFieldName::ftpPort), terminalFtp.port());
    EXPECT_EQ(db.getIntFromSN(sn, TarsicFieldName::syssetFtpPort), terminalFtp.port());

    // The next log download comes from the terminal.
    NoCommands noCommands;
    HttpHelper http;
    LogsDownloadAndUpload logs(noCommands, db, http);
    const std::string local = files.path() + "/host";
    ASSERT_TRUE(logtest::makeFolders(local));
    CallbackRecorder download;
    logs.downloadTerminalLog(
        nlohmann::json {{"sn", sn}, {"fileName", "logs"}, {"filePath", local}}.dump(),
        download.callback());
    ASSERT_TRUE(logtest::waitForFinal(download, 30s));
    // One snapshot serves both the search for the final answer and the access by its index, so the
    // two cannot disagree.
    const auto answers = download.all();
    EXPECT_EQ(answers.at(logtest::finalIndex(answers)).code, 65381);
    // The downloaded files are compared with the fixture of the terminal's server, so files from
    // the other root would not pass.
    EXPECT_TRUE(logtest::filesBelow(local + "/logs") == expected);

    // The next program transfer goes to the terminal.
    LayoutTemplates::setSystemTplInfo(db, LayoutTemplates::defaultDocument());
    FtpClient ftp;
    // Unlike the log download, a program transfer does talk to the terminal, so the editor gets
    // the logged-in requester, whose commands transferAnswer replies to.
    ProgramEditor editor(*requester, db, ftp);
    const std::string out = files.path() + "/out";
    ASSERT_TRUE(logtest::makeFolders(out));
    CallbackRecorder sent;
    editor.startTransferProgram(programRequest(editor, sn, out), sent.callback());
    // Code 65362 may come before the result and does not end the wait; the first answer with
    // another code does, and it has to be 0.
    ASSERT_TRUE(sent.waitForAnswer(
        [](const testsupport::RecordedAnswer& a) { return a.code != 65362; }, 30s));
    for (const auto& a : sent.all()) {
        if (a.code != 65362) {
            EXPECT_EQ(a.code, 0) << a.text;
        }
    }
    // The terminal's server must have received files, not just the other one none; a transfer that
    // uploaded nothing would satisfy the second check alone.
    EXPECT_FALSE(terminalFtp.storesReceived().empty());
    EXPECT_TRUE(otherFtp.storesReceived().empty());

    // The server logs cover the download and the transfer together: the other server saw no
    // log-in, so the terminal's credentials were not accepted there at any point of the test.
    EXPECT_NE(
        testsupport::readWholeFile(terminalFtp.logFile()).find("logged in"), std::string::npos);
    EXPECT_EQ(testsupport::readWholeFile(otherFtp.logFile()).find("logged in"), std::string::npos);
}

} // namespace
