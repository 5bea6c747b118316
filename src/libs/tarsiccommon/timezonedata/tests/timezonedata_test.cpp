/*
 * Checks the built-in time zone list both as parsed JSON and as raw text. The parsed form is
 * walked in step with a table of identifiers and offsets, which pins the order, the count and the
 * shape of each label. The raw form is searched for a few complete members and measured, so that a
 * change in spacing, escaping or encoding shows up even where the parsed content stays equal. A
 * last test compares addresses to prove that the accessor and the global give one and the same
 * string. Any edit to the list therefore has to be matched in the tables and in the fixed totals
 * here.
 */
#include "timezonedata/timezonedata.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QString>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every identifier in the stored order, with the offset its label carries.
const std::pair<const char*, const char*> kZones[] = {
    {"Pacific/Midway", "(UTC-11:00)"},
    {"Pacific/Honolulu", "(UTC-10:00)"},
    {"America/Anchorage", "(UTC-08:00)"},
    {"America/Los_Angeles", "(UTC-07:00)"},
    {"America/Tijuana", "(UTC-07:00)"},
    {"America/Phoenix", "(UTC-07:00)"},
    {"America/Chihuahua", "(UTC-06:00)"},
    {"America/Denver", "(UTC-06:00)"},
    {"America/Costa_Rica", "(UTC-06:00)"},
    {"America/Regina", "(UTC-06:00)"},
    {"America/Mexico_City", "(UTC-05:00)"},
    {"America/Chicago", "(UTC-05:00)"},
    {"America/Bogota", "(UTC-05:00)"},
    {"America/New_York", "(UTC-04:00)"},
    {"America/Caracas", "(UTC-04:30)"},
    {"America/Barbados", "(UTC-04:00)"},
    {"America/Manaus", "(UTC-04:00)"},
    {"America/Santiago", "(UTC-03:00)"},
    {"America/Sao_Paulo", "(UTC-03:00)"},
    {"America/St_Johns", "(UTC-04:00)"},
    {"America/Argentina/Buenos_Aires", "(UTC-03:00)"},
    {"America/Montevideo", "(UTC-03:00)"},
    {"America/Godthab", "(UTC-02:00)"},
    {"Atlantic/South_Georgia", "(UTC-02:00)"},
    {"Atlantic/Cape_Verde", "(UTC-01:00)"},
    {"Atlantic/Azores", "(UTC+00:00)"},
    {"Africa/Casablanca", "(UTC+00:00)"},
    {"Europe/London", "(UTC+00:00)"},
    {"Africa/Brazzaville", "(UTC+01:00)"},
    {"Africa/Windhoek", "(UTC+01:00)"},
    {"Europe/Amsterdam", "(UTC+02:00)"},
    {"Europe/Belgrade", "(UTC+02:00)"},
    {"Europe/Brussels", "(UTC+02:00)"},
    {"Europe/Sarajevo", "(UTC+02:00)"},
    {"Africa/Harare", "(UTC+02:00)"},
    {"Africa/Cairo", "(UTC+02:00)"},
    {"Asia/Beirut", "(UTC+03:00)"},
    {"Europe/Athens", "(UTC+03:00)"},
    {"Europe/Helsinki", "(UTC+03:00)"},
    {"Asia/Jerusalem", "(UTC+03:00)"},
    {"Asia/Amman", "(UTC+03:00)"},
    {"Europe/Minsk", "(UTC+03:00)"},
    {"Asia/Baghdad", "(UTC+03:00)"},
    {"Europe/Moscow", "(UTC+03:00)"},
    {"Asia/Kuwait", "(UTC+03:00)"},
    {"Africa/Nairobi", "(UTC+03:00)"},
    {"Asia/Baku", "(UTC+05:00)"},
    {"Asia/Tbilisi", "(UTC+04:00)"},
    {"Asia/Yerevan", "(UTC+04:00)"},
    {"Asia/Dubai", "(UTC+04:00)"},
    {"Asia/Tehran", "(UTC+04:30)"},
    {"Asia/Kabul", "(UTC+04:30)"},
    {"Asia/Karachi", "(UTC+05:00)"},
    {"Asia/Oral", "(UTC+05:00)"},
    {"Asia/Yekaterinburg", "(UTC+05:00)"},
    {"Asia/Calcutta", "(UTC+05:30)"},
    {"Asia/Colombo", "(UTC+05:30)"},
    {"Asia/Katmandu", "(UTC+05:45)"},
    {"Asia/Almaty", "(UTC+06:00)"},
    {"Asia/Rangoon", "(UTC+06:30)"},
    {"Asia/Krasnoyarsk", "(UTC+07:00)"},
    {"Asia/Bangkok", "(UTC+07:00)"},
    {"Asia/Shanghai", "(UTC+08:00)"},
    {"Asia/Hong_Kong", "(UTC+08:00)"},
    {"Asia/Irkutsk", "(UTC+08:00)"},
    {"Asia/Kuala_Lumpur", "(UTC+08:00)"},
    {"Australia/Perth", "(UTC+08:00)"},
    {"Asia/Taipei", "(UTC+08:00)"},
    {"Asia/Seoul", "(UTC+09:00)"},
    {"Asia/Tokyo", "(UTC+09:00)"},
    {"Asia/Yakutsk", "(UTC+09:00)"},
    {"Australia/Adelaide", "(UTC+09:30)"},
    {"Australia/Darwin", "(UTC+09:30)"},
    {"Australia/Brisbane", "(UTC+10:00)"},
    {"Australia/Hobart", "(UTC+10:00)"},
    {"Australia/Sydney", "(UTC+10:00)"},
    {"Asia/Vladivostok", "(UTC+10:00)"},
    {"Pacific/Guam", "(UTC+10:00)"},
    {"Asia/Magadan", "(UTC+10:00)"},
    {"Pacific/Majuro", "(UTC+12:00)"},
    {"Pacific/Auckland", "(UTC+12:00)"},
    {"Pacific/Fiji", "(UTC+12:00)"},
    {"Pacific/Tongatapu", "(UTC+13:00)"},
};

// Complete labels for a sample of zones, among them the first and the last member, places with and
// without a region, and offsets that are not whole hours.
const std::pair<const char*, const char*> kQuotedMembers[] = {
    {"Pacific/Midway", "中途岛 (UTC-11:00)"},
    {"America/Caracas", "加拉加斯/委内瑞拉 (UTC-04:30)"},
    {"Europe/London", "伦敦/格林尼治 (UTC+00:00)"},
    {"Asia/Katmandu", "加德满都/尼泊尔 (UTC+05:45)"},
    {"Asia/Shanghai", "北京/中国 (UTC+08:00)"},
    {"Asia/Taipei", "台北时间 (UTC+08:00)"},
    {"Pacific/Tongatapu", "东加塔布 (UTC+13:00)"},
};

TEST(TimeZoneList, HoldsTheZonesInTheirFixedOrderWithTheirOffsets)
{
    // The ordered variant keeps the members as they stand in the text. The default json type sorts
    // its keys, and the comparison by index below would then fail.
    const auto list = nlohmann::ordered_json::parse(timeZoneListData());
    ASSERT_TRUE(list.is_object());
    // This must stop the test on a mismatch, since the loop uses its index on kZones without a
    // bounds check.
    ASSERT_EQ(list.size(), std::size(kZones));
    ASSERT_EQ(list.size(), 83u);
    // The place is captured without the blank and the offset. The raw string needs its own
    // delimiter because the pattern itself contains a parenthesis followed by a quote.
    const std::regex label(R"re(^([^ ()"]+) \(UTC[+-]\d\d:\d\d\)$)re");
    std::size_t withRegion = 0;
    std::size_t index = 0;
    for (const auto& [key, value] : list.items()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(key, kZones[index].first);
        ASSERT_TRUE(value.is_string());
        const std::string text = value.get<std::string>();
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, label)) << text;
        // The tail is one blank and the 11 characters of an offset such as "(UTC-11:00)". All of
        // it is ASCII, so 12 bytes are 12 characters.
        EXPECT_EQ(text.substr(text.size() - 12), std::string(" ") + kZones[index].second);
        const std::string place = match[1];
        const auto slash = place.find('/');
        if (slash != std::string::npos) {
            ++withRegion;
            // A slash must have text on both sides and occur once, as in "伦敦/格林尼治".
            EXPECT_GT(slash, 0u);
            EXPECT_LT(slash + 1, place.size());
            EXPECT_EQ(place.find('/', slash + 1), std::string::npos);
        }
        // Place names are Chinese: nothing but "/" is ASCII in them.
        for (unsigned char c : place)
            EXPECT_TRUE(c >= 0x80 || c == '/') << place;
        ++index;
    }
    // Of the 83 labels, 36 name a region after the place; the others carry the place alone.
    EXPECT_EQ(withRegion, 36u);
}

TEST(TimeZoneList, QuotedMembersStandExactlyAsStored)
{
    const std::string& text = g_timeZoneList;
    for (const auto& [zone, label] : kQuotedMembers) {
        const std::string member = std::string("\"") + zone + "\":\"" + label + "\"";
        EXPECT_NE(text.find(member), std::string::npos) << member;
    }
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // test of the prefix.
    EXPECT_EQ(text.rfind("{\"Pacific/Midway\":\"中途岛 (UTC-11:00)\",", 0), 0u);
    const std::string last = "\"Pacific/Tongatapu\":\"东加塔布 (UTC+13:00)\"}";
    EXPECT_EQ(text.compare(text.size() - last.size(), last.size(), last), 0);
}

TEST(TimeZoneList, IsCompactTextWithBlanksOnlyInsideLabels)
{
    const std::string& text = timeZoneListData();
    // Calling front or back on an empty string is undefined, so the test ends here if there is no
    // text.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 83); // one per label
    // The first blank of the whole text is the one before an opening parenthesis, so none comes
    // earlier in the first member.
    EXPECT_EQ(text.find(" ("), text.find(' '));
    EXPECT_EQ(text.find("\": "), std::string::npos);
    EXPECT_EQ(text.find(", "), std::string::npos);
    // Re-serialised compactly, the text is unchanged.
    EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(), text);
    // The size is in UTF-8 bytes, while QString counts UTF-16 units. A Chinese character here
    // takes three bytes but one unit, so the difference of 792 stands for 396 such characters.
    EXPECT_EQ(text.size(), 3918u);
    EXPECT_EQ(QString::fromUtf8(text.data(), static_cast<int>(text.size())).size(), 3126);
}

TEST(TimeZoneList, EveryReadGivesTheOneText)
{
    // Addresses are compared, not contents: an accessor that built or copied the text on each call
    // would fail even with equal characters.
    EXPECT_EQ(&timeZoneListData(), &timeZoneListData());
    EXPECT_EQ(&timeZoneListData(), &g_timeZoneList);
}

} // namespace
