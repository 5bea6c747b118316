#pragma once

#include "tarsiccommon_global.h"

#include <string>
#include <vector>

// The protocol carries enumerated values as texts. Each enumeration keeps its texts in one
// constant list, and a value's number is its position in that list (the first text is 0).
// The records themselves hold the texts; only the media kind is ever turned into a number,
// through ns::getIndexOfName, which gives 0 ("PICTURE") for a text that is not listed.
//
// Every list is built while the library loads and never changes, so any thread may read it
// without a lock.

namespace ns {

using EnumNames = std::vector<std::string>;

// Media and widget kinds: `type` of ns::Widget / ns::WidgetForJson, `widgetMediaType` of
// ns::AddWidgetList; the reader of ns::ResourceFileInfo turns its "type" into this number.
TARSICCOMMON_EXPORT const EnumNames& mediaTypeNames();
// "NORMAL", "SPOTS".
TARSICCOMMON_EXPORT const EnumNames& playTypeNames();
// `style` of ns::CustomFont.
TARSICCOMMON_EXPORT const EnumNames& fontStyleNames();
// `displayRatio` of ns::Widget / ns::WidgetForJson.
TARSICCOMMON_EXPORT const EnumNames& displayRatioNames();
// `animation` of ns::ScrollEffect / ns::Effects.
TARSICCOMMON_EXPORT const EnumNames& scrollAnimationNames();
// "UPDATE", "REPLACE".
TARSICCOMMON_EXPORT const EnumNames& updateTypeNames();
// "HORIZONTAL", "VERTICAL".
TARSICCOMMON_EXPORT const EnumNames& orientationNames();
// `horizontalAlignment` of ns::Paragraph / ns::LayoutStyles / ns::Layout, `HorTextAlignment` of
// ns::RichTextInfo.
TARSICCOMMON_EXPORT const EnumNames& horizontalAlignmentNames();
// Terminal tasks: "REBOOT" ... "SCREENSHOT".
TARSICCOMMON_EXPORT const EnumNames& terminalTaskNames();
// `mode` of ns::LoraData / ns::Lora.
TARSICCOMMON_EXPORT const EnumNames& loraModeNames();
// `animation` of ns::EffectsofBorder.
TARSICCOMMON_EXPORT const EnumNames& borderAnimationNames();
// "BUNDLE", "SINGLE".
TARSICCOMMON_EXPORT const EnumNames& bundleTypeNames();
// `type` of ns::SceneItems.
TARSICCOMMON_EXPORT const EnumNames& sceneItemTypeNames();
// "ORDER_MODE", "MIX_MODE", "ORDER_BY_IDARRAY_MODE".
TARSICCOMMON_EXPORT const EnumNames& playOrderModeNames();
// "DEFAULT", "TEMPORARILY_REPLACE", "RELATIVE_TEMPORARILY_PLAY", "ABS_TEMPORARILY_PLAY".
TARSICCOMMON_EXPORT const EnumNames& temporaryPlayNames();
// `pickPolicy` of ns::Playlist / ns::PlaylistForJson / ns::WidgetContainers /
// ns::WidgetContainersForJson.
TARSICCOMMON_EXPORT const EnumNames& pickPolicyNames();
// `rules` of ns::SceneItems.
TARSICCOMMON_EXPORT const EnumNames& sceneRuleNames();
// `endType` of ns::IpAudioPolicy; the same texts as sceneRuleNames(), kept as a list of its own.
TARSICCOMMON_EXPORT const EnumNames& endTypeNames();
// "WEATHER", "ANALOG_CLOCK", "DIGITAL_CLOCK", "CALENDAR".
TARSICCOMMON_EXPORT const EnumNames& gadgetTypeNames();
// `type` of ns::DisplayStyle.
TARSICCOMMON_EXPORT const EnumNames& displayStyleNames();
// `temperatureUnit` of ns::RtMedia / ns::SimpleWeather.
TARSICCOMMON_EXPORT const EnumNames& temperatureUnitNames();
// "ALWAYS", "NEVER", "PLAYING".
TARSICCOMMON_EXPORT const EnumNames& showPolicyNames();
// `verticalAlignment` of ns::Paragraph / ns::LayoutStyles, `VerTextAlignment` of
// ns::RichTextInfo.
TARSICCOMMON_EXPORT const EnumNames& verticalAlignmentNames();
// "ORDER", "ORDER_N", "ORDER_ONE_ANOTHER_N", "RANDOM_ORDER", "RANDOM_ORDER_N", "RANDOM",
// "RANDOM_N".
TARSICCOMMON_EXPORT const EnumNames& pickOrderNames();

// The two kinds of time-synchronisation task whose `data` has a shape of its own. The task
// readers and writers compare `type` with them byte for byte ("LORA_SYNC" first).
inline constexpr char LORA_SYNC[] = "LORA_SYNC";
inline constexpr char NTP_CONFIG[] = "NTP_CONFIG";

} // namespace ns
