/*
 * Pins the protocol's text lists to an independent copy of their contents and checks how
 * ns::getIndexOfName reads them. One table row for each list feeds three parameterised tests:
 * listed texts map to their position and back, unlisted ones give 0, and repeated calls return the
 * same vector. The plain tests after them cover a few media lookups, two lists with equal
 * contents, and the task kind constants. Reordering a list fails here even when no text is added
 * or lost.
 */
#include "records/vocabulary/enumnames.h"

#include "records/engine/jsonhelpers.h"

#include "casename.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct EnumCase {
    const char* name;
    // A pointer to the accessor rather than to its list, so that a test can call it more than once
    // and compare the addresses.
    const ns::EnumNames& (*names)();
    std::vector<std::string> texts; // first to last: the first text is value 0
};

const EnumCase kCases[] = {
    {"mediaType", ns::mediaTypeNames,
        {"PICTURE", "VIDEO", "AUDIO", "GIF", "HTML", "PLUGIN_H5", "RICH_TEXT", "ARCH_TEXT",
            "ANALOG_CLOCK", "DIGITAL_CLOCK", "SIMPLE_RSS", "SIMPLE_WEATHER", "BORDER",
            "STREAM_VIDEO", "STREAM_MEDIA", "COLORFUL_TEXT", "PICTURE_GROUP", "RT_MEDIA",
            "COUNT_TIMER"}},
    {"playType", ns::playTypeNames, {"NORMAL", "SPOTS"}},
    {"fontStyle", ns::fontStyleNames, {"BOLD", "NORMAL", "ITALIC", "BOLD_ITALIC"}},
    {"displayRatio", ns::displayRatioNames,
        {"FULL", "ORIGINAL_SIZE", "ORIGINAL_RATIO", "R16_9", "R4_3", "CUSTOM"}},
    {"scrollAnimation", ns::scrollAnimationNames,
        {"NONE", "MARQUEE_LEFT", "MARQUEE_UP", "MARQUEE_RIGHT", "MARQUEE_DOWN"}},
    {"updateType", ns::updateTypeNames, {"UPDATE", "REPLACE"}},
    {"orientation", ns::orientationNames, {"HORIZONTAL", "VERTICAL"}},
    {"horizontalAlignment", ns::horizontalAlignmentNames, {"LEFT", "CENTER", "RIGHT"}},
    {"terminalTask", ns::terminalTaskNames,
        {"REBOOT", "UPDATE", "SCREENPOWER", "OPEN_SCREEN", "CLOSE_SCREEN", "CLEAR_MEDIA",
            "OPEN_SYNC_PLAY", "CLOSE_SYNC_PLAY", "SCREENSHOT"}},
    {"loraMode", ns::loraModeNames, {"MASTER", "SLAVE"}},
    {"borderAnimation", ns::borderAnimationNames,
        {"CLOCK_WISE", "ANTI_CLOCK_WISE", "MARQUEE_LEFT", "MARQUEE_RIGHT", "MARQUEE_DOWN",
            "MARQUEE_UP"}},
    {"bundleType", ns::bundleTypeNames, {"BUNDLE", "SINGLE"}},
    {"sceneItemType", ns::sceneItemTypeNames, {"PAGE", "PLAYLIST"}},
    {"playOrderMode", ns::playOrderModeNames, {"ORDER_MODE", "MIX_MODE", "ORDER_BY_IDARRAY_MODE"}},
    {"temporaryPlay", ns::temporaryPlayNames,
        {"DEFAULT", "TEMPORARILY_REPLACE", "RELATIVE_TEMPORARILY_PLAY", "ABS_TEMPORARILY_PLAY"}},
    {"pickPolicy", ns::pickPolicyNames, {"ORDER", "RANDOM"}},
    {"sceneRule", ns::sceneRuleNames, {"DURATION", "TIMES"}},
    {"endType", ns::endTypeNames, {"DURATION", "TIMES"}},
    {"gadgetType", ns::gadgetTypeNames, {"WEATHER", "ANALOG_CLOCK", "DIGITAL_CLOCK", "CALENDAR"}},
    {"displayStyle", ns::displayStyleNames, {"PAGE_SWITCH", "SCROLL", "STATIC"}},
    {"temperatureUnit", ns::temperatureUnitNames, {"Celsius", "Fahrenheit"}},
    {"showPolicy", ns::showPolicyNames, {"ALWAYS", "NEVER", "PLAYING"}},
    {"verticalAlignment", ns::verticalAlignmentNames, {"TOP", "CENTER", "BOTTOM"}},
    {"pickOrder", ns::pickOrderNames,
        {"ORDER", "ORDER_N", "ORDER_ONE_ANOTHER_N", "RANDOM_ORDER", "RANDOM_ORDER_N", "RANDOM",
            "RANDOM_N"}},
};

// googletest finds this function by argument-dependent lookup and prints the list's name for a
// case instead of a dump of the struct.
void PrintTo(const EnumCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnumNamesTest : public ::testing::TestWithParam<EnumCase> { };

TEST_P(EnumNamesTest, EveryTextMapsToItsPositionAndBack)
{
    const EnumCase& c = GetParam();
    const ns::EnumNames& names = c.names();
    // Whole-list equality comes first and ends the test on a mismatch, so the loop below can take
    // its length from either list.
    ASSERT_EQ(names, c.texts);
    for (size_t i = 0; i < c.texts.size(); ++i) {
        SCOPED_TRACE(c.texts[i]);
        const int32_t value = ns::getIndexOfName(names, c.texts[i]);
        EXPECT_EQ(value, static_cast<int32_t>(i));
        // Both bounds are asserted before the value is used as an index; a negative value cast to
        // size_t would become a huge one.
        ASSERT_GE(value, 0);
        ASSERT_LT(static_cast<size_t>(value), names.size());
        EXPECT_EQ(names[static_cast<size_t>(value)], c.texts[i]);
    }
}

// The fallback shares its number with the first text, so the number alone can't tell an unknown
// text from the first entry.
TEST_P(EnumNamesTest, UnlistedTextsReadAsTheFirstValue)
{
    const EnumCase& c = GetParam();
    const ns::EnumNames& names = c.names();
    std::vector<std::string> unlisted {"", " ", "UNKNOWN_VALUE", "0"};
    for (const std::string& text : c.texts) {
        // Near misses of each listed text follow: lower case, a space on either side, one
        // character short and one too many. Together they show that only an exact match counts.
        std::string lower = text;
        // The lambda takes an unsigned char because tolower is undefined for most negative values,
        // which a plain char can hold.
        std::transform(lower.begin(), lower.end(), lower.begin(),
            [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        unlisted.push_back(lower);
        unlisted.push_back(text + " ");
        unlisted.push_back(" " + text);
        unlisted.push_back(text.substr(0, text.size() - 1));
        // Appends a real NUL, so this text is one character longer than the listed one; a
        // comparison that stopped at the first NUL would take them for equal.
        unlisted.push_back(text + '\0');
    }
    for (const std::string& text : unlisted) {
        if (std::find(c.texts.begin(), c.texts.end(), text) != c.texts.end())
            continue; // a shortened text can be another entry ("ORDER_N" -> "ORDER_")
        SCOPED_TRACE("'" + text + "'");
        EXPECT_EQ(ns::getIndexOfName(names, text), 0);
    }
}

TEST_P(EnumNamesTest, EveryCallGivesTheSameList)
{
    const EnumCase& c = GetParam();
    EXPECT_EQ(&c.names(), &c.names());
}

// Runs the three TEST_P bodies once for each of the 24 rows of kCases, so a new list is covered by
// adding its row there.
INSTANTIATE_TEST_SUITE_P(
    AllLists, EnumNamesTest, ::testing::ValuesIn(kCases), testsupport::caseName);

TEST(EnumNames, MediaKindLookups)
{
    const ns::EnumNames& media = ns::mediaTypeNames();
    EXPECT_EQ(media.size(), 19u);
    EXPECT_EQ(ns::getIndexOfName(media, "GIF"), 3);
    // Positions start at 0, so the last of the 19 texts has number 18.
    EXPECT_EQ(ns::getIndexOfName(media, "COUNT_TIMER"), 18);
    EXPECT_EQ(ns::getIndexOfName(media, "PICTURE"), 0);
    EXPECT_EQ(ns::getIndexOfName(media, "gif"), 0);
    EXPECT_EQ(ns::getIndexOfName(media, ""), 0);
    EXPECT_EQ(ns::getIndexOfName(media, "PAGE_SWITCH"), 0); // a text of another list
}

TEST(EnumNames, EqualListsStayDistinct)
{
    // Two fields carry "DURATION"/"TIMES"; each keeps a list of its own.
    EXPECT_EQ(ns::sceneRuleNames(), ns::endTypeNames());
    // Only the address tells the two apart; letting both accessors return one shared vector would
    // fail here.
    EXPECT_NE(&ns::sceneRuleNames(), &ns::endTypeNames());
}

TEST(EnumNames, TaskKindKeys)
{
    EXPECT_STREQ(ns::LORA_SYNC, "LORA_SYNC");
    // sizeof counts the closing NUL of the array, so 10 - 1 gives the 9 characters. It also
    // notices a constant turned into a pointer or holding an inner NUL, which EXPECT_STREQ would
    // let pass.
    EXPECT_EQ(sizeof(ns::LORA_SYNC) - 1, 9u);
    EXPECT_STREQ(ns::NTP_CONFIG, "NTP_CONFIG");
    EXPECT_EQ(sizeof(ns::NTP_CONFIG) - 1, 10u);
}

} // namespace
