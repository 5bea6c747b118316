/*
 * Checks the picker records, above all the forms in which receivers may arrive: as objects, as
 * JSON texts, as a single text or as the values of an object. Further tests show that reading adds
 * to the existing list and that a failed read leaves that list untouched. The two sample receivers
 * and the picker helper supply the input.
 */
#include "records/picker/pickerrecords.h"

#include "recordfailures.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::sampledCase;

namespace {

const json receiverA = {{"outputDestination", "udp://127.0.0.1:9000"}, {"persistent", true}};
const json receiverB = {{"outputDestination", "file:///tmp/out"}, {"persistent", false}};

const testsupport::RecordCase cases[] = {
    sampledCase<ns::Receiver>(
        "Receiver", {"outputDestination", "persistent"}, {"outputDestination", "persistent"}, {}),
    sampledCase<ns::Picker>("Picker", {"type", "pickType", "period", "receivers"},
        {"type", "pickType", "period"}, {"receivers"}, {{"receivers", {receiverA, receiverB}}}),
};

// A null argument leaves the receivers key out altogether; it does not write a null under it.
json picker(const json& receivers)
{
    json j = {{"type", "SENSOR"}, {"pickType", "PERIOD"}, {"period", 60}};
    if (!receivers.is_null())
        j["receivers"] = receivers;
    return j;
}

std::vector<std::string> destinations(const ns::Picker& p)
{
    std::vector<std::string> out;
    for (const auto& r : p.receivers)
        out.push_back(r.outputDestination);
    return out;
}

} // namespace

TEST(PickerRecords, Table)
{
    for (const auto& c : cases) {
        testsupport::checkRecord(c);
        testsupport::checkFailureTexts(c);
    }
    testsupport::checkWriterTargets<ns::Picker>("Picker");
}

TEST(PickerRecords, ReceiversFromObjectsOrTheirTexts)
{
    ns::Picker objects;
    ns::from_json(picker({receiverA, receiverB}), objects);
    ns::Picker texts;
    ns::from_json(picker({receiverA.dump(), receiverB.dump()}), texts);
    EXPECT_EQ(destinations(objects), destinations(texts));
    ASSERT_EQ(texts.receivers.size(), 2u);
    EXPECT_TRUE(texts.receivers[0].persistent);

    // A single text without an array around it counts as one receiver.
    ns::Picker single;
    ns::from_json(picker(receiverA.dump()), single);
    EXPECT_EQ(destinations(single), (std::vector<std::string> {"udp://127.0.0.1:9000"}));

    // An object's member values are receivers too.
    ns::Picker members;
    // The member names are ignored and the values are taken in key order, so "first" comes before
    // "second" and the result matches the array.
    ns::from_json(picker({{"first", receiverA}, {"second", receiverB.dump()}}), members);
    EXPECT_EQ(destinations(members), destinations(objects));

    // What the writer writes reads back to the same list.
    json written;
    ns::to_json(written, objects);
    EXPECT_TRUE(written["receivers"].is_array());
    EXPECT_TRUE(written["receivers"][0].is_object());
    ns::Picker back;
    ns::from_json(written, back);
    EXPECT_EQ(destinations(back), destinations(objects));
}

TEST(PickerRecords, ReceiversAreAppended)
{
    ns::Picker p;
    // The explicit array matters: plain braces around one JSON value can be taken as that value
    // itself and not as a list of one.
    ns::from_json(picker(json::array({receiverA})), p);
    ns::from_json(picker(json::array({receiverA})), p);
    EXPECT_EQ(p.receivers.size(), 2u) << "reading twice doubles the list";
    ns::from_json(picker(nullptr), p);
    EXPECT_EQ(p.receivers.size(), 2u) << "absent receivers keep the list";
    // The helper cannot produce a null under the key, so it is set afterwards.
    json nullReceivers = picker(nullptr);
    nullReceivers["receivers"] = nullptr;
    ns::from_json(nullReceivers, p);
    EXPECT_EQ(p.receivers.size(), 2u) << "null adds nothing";
}

TEST(PickerRecords, BadReceivers)
{
    ns::Picker p;
    ns::from_json(picker(json::array({receiverA})), p);
    EXPECT_EQ(jsonFailure([&] {
        // The first receiver is good and the second is not. The good one must not be added either,
        // which the size check at the end confirms.
        ns::from_json(picker({receiverB, true}), p);
    }),
        "[json.exception.type_error.302] type must be string, but is boolean");
    const std::string parse
        = jsonFailure([&] { ns::from_json(picker(json::array({"{not json"})), p); });
    // Only the start of the message is compared, because the rest depends on the parser's wording.
    EXPECT_EQ(parse.rfind("[json.exception.parse_error.101]", 0), 0u) << parse;
    // This text parses, but to an array, so looking up a key in it fails.
    EXPECT_EQ(jsonFailure([&] { ns::from_json(picker(json::array({"[1]"})), p); }),
        "[json.exception.type_error.305] cannot use operator[] with a string argument with "
        "array");
    // This one parses to an object that lacks a required key, which gives the missing-key error.
    EXPECT_EQ(
        jsonFailure([&] { ns::from_json(picker(json::array({R"({"persistent":true})"})), p); }),
        "[json.exception.out_of_range.403] key 'outputDestination' not found");
    // Four reads have failed by now, and the list still holds just the receiver from the first
    // read.
    EXPECT_EQ(p.receivers.size(), 1u) << "a failed read adds no receiver";
}
