/*
 * Checks which keys the feedback records need, with a table run through a shared checker and with
 * short JSON texts read directly.
 */
#include "records/feedback/feedbackrecords.h"

#include "recordcheck.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(FeedbackRecords, Table)
{
    const testsupport::RecordCase cases[] = {
        testsupport::recordCase<ns::Attacheds>("Attacheds", {"dir"}, {}, {"dir"}),
        testsupport::recordCase<ns::FeedBackInfo>("FeedBackInfo",
            {"attacheds", "contact", "description", "sn"}, {"description", "sn"},
            {"attacheds", "contact"})
            .withSample({{"sn", "S"}, {"contact", "c"}, {"description", "d"},
                {"attacheds", json::array({{{"dir", "/a"}}})}}),
    };
    for (const auto& c : cases)
        testsupport::checkRecord(c);
}

TEST(FeedbackRecords, AttachmentsWithoutDirAndAttachmentsAsObject)
{
    ns::FeedBackInfo info;
    // Both attachments are empty objects. Since dir is optional, each still becomes an entry, so
    // code that uses the list can meet an empty path.
    ns::from_json(json::parse(R"({"sn":"S","description":"d","attacheds":[{},{}]})"), info);
    ASSERT_EQ(info.attacheds.size(), 2u);
    EXPECT_EQ(info.attacheds[0].dir, "");
    EXPECT_EQ(info.contact, "");
    // An empty object does not pass for an empty list.
    EXPECT_THROW(ns::from_json(json::parse(R"({"sn":"S","description":"d","attacheds":{}})"), info),
        json::type_error);
}
