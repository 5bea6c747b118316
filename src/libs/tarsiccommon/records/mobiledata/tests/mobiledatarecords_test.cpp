/*
 * Checks the mobile-data request records: a table runs both through the shared checks, and a
 * second test reads a whole request and writes its settings back.
 */
#include "records/mobiledata/mobiledatarecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

const testsupport::RecordCase cases[] = {
    sampledCase<ns::MobileNetworkInfo>(
        "MobileNetworkInfo", {"basicConfigs", "advanced"}, {"basicConfigs", "advanced"}, {}),
    sampledCase<ns::MobileNetwork>("MobileNetwork", {"sn", "mobileData"}, {"sn", "mobileData"}, {}),
};

} // namespace

TEST(MobileDataRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::MobileNetwork>("MobileNetwork");
}

TEST(MobileDataRecords, RequestIsSentOnAsWritten)
{
    json info;
    // Writing a default record first gives info the full key set, so the whole-object comparison
    // below fails if a key is lost or added on the way.
    ns::to_json(info, ns::MobileNetworkInfo {});
    info["basicConfigs"]["enable4G"] = true;
    info["advanced"]["networkType"] = "LTE";
    const json request = {{"sn", "S1"}, {"mobileData", info}};
    ns::MobileNetwork read;
    ns::from_json(request, read);
    EXPECT_TRUE(read.mobileData.basicConfigs.enable4G);
    EXPECT_EQ(read.mobileData.advanced.networkType, "LTE");
    json sent;
    ns::to_json(sent, read.mobileData);
    EXPECT_EQ(sent, info);

    // Dropping one part fails the read with that key's name, although read still holds a value
    // from before.
    json missing = request;
    missing["mobileData"].erase("advanced");
    EXPECT_EQ(jsonFailure([&] { ns::from_json(missing, read); }),
        testsupport::missingKeyText("advanced"));
}
