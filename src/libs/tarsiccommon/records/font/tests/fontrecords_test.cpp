/*
 * Checks the JSON form of the font records. Records that can be read and written go through
 * tables, split in two by what a missing required key does: fail as absent, or read as null. The
 * fonts a terminal offers have no writer, so a separate test reads them and looks at the members.
 */
#include "records/font/fontrecords.h"

#include "recordroundtrip.h"

#include <gtest/gtest.h>

using json = nlohmann::json;
using testsupport::sampledCase;
using testsupport::sampleOf;

TEST(FontRecords, Table)
{
    // One sample font serves its own row and, nested in a list, the rows of the two records that
    // contain it.
    const json font = sampleOf<ns::UpdateFontInfo>(
        {{"style", {"BOLD", "ITALIC"}}, {"file", {"a.ttf", "b.ttf"}}});
    const testsupport::RecordCase rows[] = {
        sampledCase<ns::TerminalFont>("TerminalFont", {"sn", "taskInfo"}, {"sn", "taskInfo"}, {},
            {{"taskInfo", {{"fonts", {sampleOf<ns::FontInfo>()}}}}}),
        sampledCase<ns::UpdateFontInfo>(
            "UpdateFontInfo", {"name", "style", "file"}, {"name", "style", "file"}, {}, font),
        sampledCase<ns::UpdateFontDetail>(
            "UpdateFontDetail", {"fonts"}, {"fonts"}, {}, {{"fonts", {font}}}),
        sampledCase<ns::UpdateFont>("UpdateFont", {"sn", "localFontPath", "taskInfo"},
            {"sn", "localFontPath", "taskInfo"}, {}, {{"taskInfo", {{"fonts", {font}}}}}),
    };
    testsupport::checkTable(rows);

    // The font list of a deletion request reads an absent key as null.
    const testsupport::RecordCase nullRows[] = {
        sampledCase<ns::FontInfo>("FontInfo", {"name"}, {"name"}, {}),
        sampledCase<ns::FontDetail>(
            "FontDetail", {"fonts"}, {"fonts"}, {}, {{"fonts", {sampleOf<ns::FontInfo>()}}}),
    };
    testsupport::checkTable(nullRows, testsupport::Absent::readsNull);
    ns::FontDetail detail;
    EXPECT_EQ(testsupport::jsonFailure([&] { ns::from_json(json::object(), detail); }),
        "[json.exception.type_error.302] type must be array, but is null");
    // An empty list satisfies the required key; only a missing or null one fails.
    ns::from_json(json {{"fonts", json::array()}}, detail);
    EXPECT_TRUE(detail.fonts.empty());
    EXPECT_EQ(testsupport::writtenText(detail), R"({"fonts":[]})");
}

TEST(FontRecords, TerminalFontListIsReadOnly)
{
    ns::TerminalFontResponse response;
    // The second font is an empty object: with both keys optional it still counts as an element,
    // with empty members.
    ns::from_json(
        json::parse(R"({"supportFonts":[{"name":"Arial","src":"/sys/a.ttf"},{}]})"), response);
    ASSERT_EQ(response.supportFonts.size(), 2u);
    EXPECT_EQ(response.supportFonts[0].src, "/sys/a.ttf");
    EXPECT_EQ(response.supportFonts[1].name, "");
    ns::from_json(json::object(), response);
    EXPECT_EQ(response.supportFonts.size(), 2u);
    // Even an array in place of the object is no error here: no key is found in it, so the two
    // fonts stay.
    ns::from_json(json::array(), response);
    EXPECT_EQ(response.supportFonts.size(), 2u);

    ns::SupportFonts font {"Kept", "kept.ttf"};
    ns::from_json(json::object(), font);
    EXPECT_EQ(font.name, "Kept");
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"src", 1}}, font);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    // The first font is good and the second has a number for its name, which fails the read of the
    // whole list.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json {{"supportFonts", {{{"name", "A"}}, {{"name", 2}}}}}, response);
    }),
        "[json.exception.type_error.302] type must be string, but is number");
    EXPECT_EQ(response.supportFonts.size(), 2u);
}

TEST(FontRecords, StylesAndFilesAreTextLists)
{
    ns::UpdateFontInfo font;
    // A single style must still come as an array; a bare string is not wrapped into one.
    EXPECT_EQ(testsupport::jsonFailure([&] {
        ns::from_json(json::parse(R"({"name":"A","style":"BOLD","file":[]})"), font);
    }),
        "[json.exception.type_error.302] type must be array, but is string");
    // An empty file list is written as [] rather than left out.
    EXPECT_EQ(testsupport::writtenText(ns::UpdateFontInfo {"A", {"BOLD"}, {}}),
        R"({"file":[],"name":"A","style":["BOLD"]})");
}
