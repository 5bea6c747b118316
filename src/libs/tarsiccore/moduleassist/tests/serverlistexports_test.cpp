// The server-list and time-zone exports of a started SDK: the blocking forms answer before they
// return, the time and node lists stay apart, and what was added is there again after the SDK's
// process ended. Each start runs in a child process of its own; this program starts nothing
// itself.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"

#include "callbackrecorder.h"
#include "childrun.h"
#include "netns.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// Through the exported functions of a started SDK: blocking forms return at once, the time and
// node lists stay apart, and what was added is there again after the SDK's process ended.
TEST(ServerListExports, ListsSurviveARestartAndStayApart)
{
    TARSIC_RUN_IN_NETNS();
    testsupport::TempDir root;
    ASSERT_TRUE(testsupport::runInChild([&] {
        ASSERT_EQ(zlInit(root.path().c_str(), "credentials"), 0);
        zlAddNetTimingInfoAsync(
            R"({"label":"T","node":"time.invalid"})", &testsupport::hostCallback<0>);
        ASSERT_EQ(testsupport::hostRecorder(0).count(), 1u);
        EXPECT_EQ(testsupport::hostRecorder(0).at(0).code, 0)
            << testsupport::hostRecorder(0).at(0).text;
        addNodeServerList(R"({"label":"N","node":"node.invalid"})", &testsupport::hostCallback<1>);
        ASSERT_EQ(testsupport::hostRecorder(1).count(), 1u);
        EXPECT_EQ(testsupport::hostRecorder(1).at(0).code, 0);
    }));
    ASSERT_TRUE(testsupport::runInChild([&] {
        ASSERT_EQ(zlInit(root.path().c_str(), "credentials"), 0);
        auto nodesOf = [](const std::string& text) {
            std::vector<std::string> nodes;
            const nlohmann::json list = nlohmann::json::parse(text);
            for (const auto& s : list["serverInfo"])
                if (s["islocal"] == true)
                    nodes.push_back(s["node"]);
            return nodes;
        };
        const auto& times = testsupport::hostRecorder(2);
        getNetTimingListInfo(R"({"lang":"en"})", &testsupport::hostCallback<2>);
        ASSERT_EQ(times.count(), 1u);
        EXPECT_EQ(nodesOf(times.at(0).text), std::vector<std::string> {"time.invalid"});
        const auto& nodes = testsupport::hostRecorder(3);
        zlGetNodeServerListAsync(R"({"lang":"en"})", &testsupport::hostCallback<3>);
        ASSERT_EQ(nodes.count(), 1u);
        EXPECT_EQ(nodesOf(nodes.at(0).text), std::vector<std::string> {"node.invalid"});
        const auto& zones = testsupport::hostRecorder(4);
        getTimeZone("", &testsupport::hostCallback<4>);
        ASSERT_EQ(zones.count(), 1u);
        EXPECT_EQ(zones.at(0).code, 0);
        EXPECT_TRUE(nlohmann::json::accept(zones.at(0).text));
    }));
}

} // namespace
