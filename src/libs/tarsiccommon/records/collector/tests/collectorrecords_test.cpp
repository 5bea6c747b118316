/*
 * Checks the JSON form of the requests that add, remove and finish collectors. The table covers
 * the key sets, and the remaining tests follow the picker list, which may arrive as objects, as
 * JSON texts or as a mix, and is written back as objects. They also pin down when a read appends,
 * when it replaces, and that a failed read leaves the list as it was.
 */
#include "records/collector/collectorrecords.h"

#include "recordnullcheck.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::jsonFailure;
using testsupport::nullCase;
using testsupport::written;

namespace {

// The extra pair of braces makes "receivers" a list with one object; with one pair fewer the same
// values would form the object itself.
const json cpuPicker = {{"type", "CPU_USAGE"}, {"pickType", "PERIOD"}, {"period", 1000},
    {"receivers", {{{"outputDestination", "CALLBACK"}, {"persistent", false}}}}};
const json memoryPicker
    = {{"type", "MEMORY"}, {"pickType", "ONCE"}, {"period", 0}, {"receivers", json::array()}};

// "type" is a single text in FinishPickRawRequest but a list in FinishPickRequest, which is why
// only the latter row needs a sample with a list.
const testsupport::NullCase cases[] = {
    nullCase<ns::CollectorInfo>(
        "CollectorInfo", {"pickers"}, {}, {"pickers"}, {}, {{"pickers", {cpuPicker}}}),
    nullCase<ns::CollectorRequest>("CollectorRequest", {"sn", "info"}, {}, {"sn", "info"}, {},
        {{"info", {{"pickers", {cpuPicker}}}}}),
    nullCase<ns::DeleteCollectorData>(
        "DeleteCollectorData", {"type"}, {}, {"type"}, {}, {{"type", {"CPU_USAGE"}}}),
    nullCase<ns::DeleteCollectorRequest>("DeleteCollectorRequest", {"sn", "info"}, {},
        {"sn", "info"}, {}, {{"info", {{"type", {"CPU_USAGE"}}}}}),
    nullCase<ns::FinishPickRawRequest>("FinishPickRawRequest", {"sn", "type"}, {"sn", "type"}, {}),
    nullCase<ns::FinishPickRequest>(
        "FinishPickRequest", {"type"}, {"type"}, {}, {}, {{"type", {"CPU_USAGE"}}}),
    nullCase<ns::GetMemoryRawRequest>("GetMemoryRawRequest", {"sn"}, {"sn"}, {}),
};

// Reads the value as "pickers" into a new record and returns what the writer makes of it, so that
// texts and objects can be compared in one form.
json pickersRead(const json& pickers)
{
    ns::CollectorInfo info;
    ns::from_json(json {{"pickers", pickers}}, info);
    return written(info)["pickers"];
}

} // namespace

TEST(CollectorRecords, Table)
{
    for (const auto& c : cases)
        testsupport::checkNullCase(c);
}

TEST(CollectorRecords, PickersFromObjectsOrTexts)
{
    const json objects = {cpuPicker, memoryPicker};
    EXPECT_EQ(pickersRead(objects), objects) << "written as objects, reading back the same";
    EXPECT_EQ(pickersRead({cpuPicker.dump(), memoryPicker.dump()}), objects);
    EXPECT_EQ(pickersRead({cpuPicker.dump(), memoryPicker}), objects);
    // One object whose member values are pickers: one picker per member, in key order.
    EXPECT_EQ(pickersRead({{"z", cpuPicker}, {"a", memoryPicker.dump()}}),
        json({memoryPicker, cpuPicker}));
    // One text alone is one picker; null appends nothing.
    EXPECT_EQ(pickersRead(cpuPicker.dump()), json::array({cpuPicker}));
    EXPECT_EQ(pickersRead(nullptr), json::array());

    // The first picker's kind is what the collector callback looks at.
    ns::CollectorRequest request;
    ns::from_json(json {{"sn", "SN1"}, {"info", {{"pickers", {cpuPicker.dump()}}}}}, request);
    ASSERT_FALSE(request.info.pickers.empty());
    EXPECT_EQ(request.info.pickers.front().pickType, "PERIOD");
}

TEST(CollectorRecords, BadPickersFailAndAddNothing)
{
    ns::CollectorInfo info;
    // One picker is already in place, so a failing read that had appended something would show up
    // as a larger list.
    ns::from_json(json {{"pickers", {cpuPicker}}}, info);

    // An empty text stands for a parse error, of which only the beginning is compared; otherwise
    // the whole message has to match.
    struct Bad {
        json pickers;
        std::string text;
    };
    const Bad bad[] = {
        // The second element cannot be a text: nothing is parsed, the first picker included.
        {json::array({cpuPicker.dump(), true}),
            "[json.exception.type_error.302] type must be string, but is boolean"},
        {json::array({"{"}), ""},
        {json::array({""}), ""},
        // A parsed picker still needs its required keys.
        {json::array({"{}"}), "[json.exception.out_of_range.403] key 'type' not found"},
        {json::array({"[1]"}),
            "[json.exception.type_error.305] cannot use operator[] with a string argument with "
            "array"},
    };
    for (const Bad& b : bad) {
        // Each case gets its own copy, so whatever one case did to the list can't affect the next.
        ns::CollectorInfo target = info;
        const std::string failure = jsonFailure([&] {
            ns::from_json(json {{"pickers", b.pickers}}, target);
        });
        // A search with rfind from position 0 can only match at the very start, so a result of 0
        // means the message begins with this prefix.
        if (b.text.empty()) {
            EXPECT_EQ(failure.rfind("[json.exception.parse_error.101]", 0), 0u) << failure;
        } else {
            EXPECT_EQ(failure, b.text);
        }
        EXPECT_EQ(target.pickers.size(), 1u) << b.pickers.dump();
    }
}

TEST(CollectorRecords, AppendsToInfoButReplacesInfoOfARequest)
{
    ns::CollectorInfo info;
    ns::from_json(json {{"pickers", {cpuPicker}}}, info);
    // A second read into the same CollectorInfo appends: CPU_USAGE stays at index 0 and MEMORY
    // follows it.
    ns::from_json(json {{"pickers", {memoryPicker.dump()}}}, info);
    ASSERT_EQ(info.pickers.size(), 2u);
    EXPECT_EQ(info.pickers[0].type, "CPU_USAGE");
    EXPECT_EQ(info.pickers[1].type, "MEMORY");

    ns::CollectorRequest request;
    ns::from_json(json {{"info", {{"pickers", {cpuPicker}}}}}, request);
    // Read through a request, "info" is replaced as a whole, so only MEMORY is left and the
    // CPU_USAGE picker from the first read is gone.
    ns::from_json(json {{"info", {{"pickers", {memoryPicker}}}}}, request);
    ASSERT_EQ(request.info.pickers.size(), 1u);
    EXPECT_EQ(request.info.pickers[0].type, "MEMORY");

    // Without any keys the members keep their defaults, and the writer still puts out each key.
    // The order is alphabetical because json sorts object keys, hence "info" before "sn".
    ns::CollectorRequest empty;
    ns::from_json(json::object(), empty);
    EXPECT_EQ(written(empty).dump(), R"({"info":{"pickers":[]},"sn":""})");
    ns::DeleteCollectorRequest del;
    ns::from_json(json::object(), del);
    EXPECT_EQ(written(del).dump(), R"({"info":{"type":[]},"sn":""})");
}

TEST(CollectorRecords, FinishRequests)
{
    ns::FinishPickRawRequest raw;
    // The missing "type" is read as null, so the message speaks of a wrong type and doesn't name
    // the key.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"sn", "SN1"}}, raw);
    }),
        "[json.exception.type_error.302] type must be string, but is null");
    ns::from_json(json {{"sn", "SN1"}, {"type", "CPU_USAGE"}}, raw);

    // What the module sends: a list holding the one kind.
    ns::FinishPickRequest finish;
    finish.type.push_back(raw.type);
    EXPECT_EQ(written(finish).dump(), R"({"type":["CPU_USAGE"]})");
    // This record doesn't wrap a lone text into a list; the caller has to do that, as the
    // push_back above does.
    EXPECT_EQ(jsonFailure([&] {
        ns::from_json(json {{"type", "CPU_USAGE"}}, finish);
    }),
        "[json.exception.type_error.302] type must be array, but is string");
}
