/*
 * Holds the protocol's enumerated texts, one list behind each accessor. An accessor builds its
 * list on the first call and returns a reference to that same vector from then on. The loader at
 * the end makes this first call for every accessor, so later callers find the lists ready. A
 * text's position is its number, so the order within a list is part of its meaning and new texts
 * belong at the end.
 */
#include "records/vocabulary/enumnames.h"

namespace ns {

// Each list lives in a function-local static so that no other static initialiser can see it
// unbuilt; the loader below builds every list while the library loads, which also makes the
// lists outlive the statics of the libraries loaded after this one.

const EnumNames& mediaTypeNames()
{
    // In this list "PICTURE" is 0, "GIF" is 3 and "COUNT_TIMER" is 18. Inserting a text in the
    // middle would shift the number of every text behind it.
    static const EnumNames names {"PICTURE", "VIDEO", "AUDIO", "GIF", "HTML", "PLUGIN_H5",
        "RICH_TEXT", "ARCH_TEXT", "ANALOG_CLOCK", "DIGITAL_CLOCK", "SIMPLE_RSS", "SIMPLE_WEATHER",
        "BORDER", "STREAM_VIDEO", "STREAM_MEDIA", "COLORFUL_TEXT", "PICTURE_GROUP", "RT_MEDIA",
        "COUNT_TIMER"};
    return names;
}

const EnumNames& playTypeNames()
{
    static const EnumNames names {"NORMAL", "SPOTS"};
    return names;
}

const EnumNames& fontStyleNames()
{
    // "BOLD" comes first, so looking up an unlisted style through getIndexOfName would give bold,
    // not "NORMAL", which is 1.
    static const EnumNames names {"BOLD", "NORMAL", "ITALIC", "BOLD_ITALIC"};
    return names;
}

const EnumNames& displayRatioNames()
{
    static const EnumNames names {
        "FULL", "ORIGINAL_SIZE", "ORIGINAL_RATIO", "R16_9", "R4_3", "CUSTOM"};
    return names;
}

const EnumNames& scrollAnimationNames()
{
    static const EnumNames names {
        "NONE", "MARQUEE_LEFT", "MARQUEE_UP", "MARQUEE_RIGHT", "MARQUEE_DOWN"};
    return names;
}

const EnumNames& updateTypeNames()
{
    static const EnumNames names {"UPDATE", "REPLACE"};
    return names;
}

const EnumNames& orientationNames()
{
    static const EnumNames names {"HORIZONTAL", "VERTICAL"};
    return names;
}

const EnumNames& horizontalAlignmentNames()
{
    static const EnumNames names {"LEFT", "CENTER", "RIGHT"};
    return names;
}

const EnumNames& terminalTaskNames()
{
    static const EnumNames names {"REBOOT", "UPDATE", "SCREENPOWER", "OPEN_SCREEN", "CLOSE_SCREEN",
        "CLEAR_MEDIA", "OPEN_SYNC_PLAY", "CLOSE_SYNC_PLAY", "SCREENSHOT"};
    return names;
}

const EnumNames& loraModeNames()
{
    static const EnumNames names {"MASTER", "SLAVE"};
    return names;
}

const EnumNames& borderAnimationNames()
{
    // The same text can have another number than in scrollAnimationNames(): "MARQUEE_UP" is 5 here
    // and 2 there, so neither list can stand in for the other.
    static const EnumNames names {"CLOCK_WISE", "ANTI_CLOCK_WISE", "MARQUEE_LEFT", "MARQUEE_RIGHT",
        "MARQUEE_DOWN", "MARQUEE_UP"};
    return names;
}

const EnumNames& bundleTypeNames()
{
    static const EnumNames names {"BUNDLE", "SINGLE"};
    return names;
}

const EnumNames& sceneItemTypeNames()
{
    static const EnumNames names {"PAGE", "PLAYLIST"};
    return names;
}

const EnumNames& playOrderModeNames()
{
    static const EnumNames names {"ORDER_MODE", "MIX_MODE", "ORDER_BY_IDARRAY_MODE"};
    return names;
}

const EnumNames& temporaryPlayNames()
{
    static const EnumNames names {
        "DEFAULT", "TEMPORARILY_REPLACE", "RELATIVE_TEMPORARILY_PLAY", "ABS_TEMPORARILY_PLAY"};
    return names;
}

const EnumNames& pickPolicyNames()
{
    static const EnumNames names {"ORDER", "RANDOM"};
    return names;
}

const EnumNames& sceneRuleNames()
{
    static const EnumNames names {"DURATION", "TIMES"};
    return names;
}

const EnumNames& endTypeNames()
{
    static const EnumNames names {"DURATION", "TIMES"};
    return names;
}

const EnumNames& gadgetTypeNames()
{
    // The clocks are 1 and 2 here but 8 and 9 in mediaTypeNames().
    static const EnumNames names {"WEATHER", "ANALOG_CLOCK", "DIGITAL_CLOCK", "CALENDAR"};
    return names;
}

const EnumNames& displayStyleNames()
{
    static const EnumNames names {"PAGE_SWITCH", "SCROLL", "STATIC"};
    return names;
}

const EnumNames& temperatureUnitNames()
{
    // Mixed case, unlike the other lists, and case counts when a text is looked up.
    static const EnumNames names {"Celsius", "Fahrenheit"};
    return names;
}

const EnumNames& showPolicyNames()
{
    static const EnumNames names {"ALWAYS", "NEVER", "PLAYING"};
    return names;
}

const EnumNames& verticalAlignmentNames()
{
    static const EnumNames names {"TOP", "CENTER", "BOTTOM"};
    return names;
}

const EnumNames& pickOrderNames()
{
    // "RANDOM" is 5 here but 1 in pickPolicyNames().
    static const EnumNames names {"ORDER", "ORDER_N", "ORDER_ONE_ANOTHER_N", "RANDOM_ORDER",
        "RANDOM_ORDER_N", "RANDOM", "RANDOM_N"};
    return names;
}

namespace {

struct EnumNamesLoader {
    EnumNamesLoader()
    {
        using Accessor = const EnumNames& (*)();
        // A new accessor must be added here by hand. Without that its list is built on first use,
        // and may then be destroyed before the statics of a later library that still refer to it.
        static constexpr Accessor all[] = {mediaTypeNames, playTypeNames, fontStyleNames,
            displayRatioNames, scrollAnimationNames, updateTypeNames, orientationNames,
            horizontalAlignmentNames, terminalTaskNames, loraModeNames, borderAnimationNames,
            bundleTypeNames, sceneItemTypeNames, playOrderModeNames, temporaryPlayNames,
            pickPolicyNames, sceneRuleNames, endTypeNames, gadgetTypeNames, displayStyleNames,
            temperatureUnitNames, showPolicyNames, verticalAlignmentNames, pickOrderNames};
        for (Accessor names : all)
            names();
    }
};

const EnumNamesLoader s_loader;

} // namespace

} // namespace ns
