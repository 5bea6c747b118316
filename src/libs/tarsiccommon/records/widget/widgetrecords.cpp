#include "records/widget/widgetrecords.h"

#include "records/engine/recordengine.h"

#include <string_view>
#include <type_traits>

// Both widget flavours share one reader and one writer; they differ only in the members that
// ns::WidgetForJson lacks and in the two keys it does not write.

namespace {

using nlohmann::json;
using ns::rec::Family;
using ns::rec::Read;

constexpr std::string_view kDigitalClock = "DIGITAL_CLOCK";
constexpr std::string_view kAnalogClock = "ANALOG_CLOCK";
constexpr std::string_view kSimpleWeather = "SIMPLE_WEATHER";
constexpr std::string_view kArchText = "ARCH_TEXT";
constexpr std::string_view kPicture = "PICTURE";
constexpr std::string_view kColorfulText = "COLORFUL_TEXT";
constexpr std::string_view kCountTimer = "COUNT_TIMER";
constexpr std::string_view kSimpleRss = "SIMPLE_RSS";
constexpr std::string_view kRtMedia = "RT_MEDIA";
constexpr std::string_view kStreamMedia = "STREAM_MEDIA";

template <class W> constexpr bool isFullWidget = std::is_same_v<W, ns::Widget>;

template <Read mode, class W, class M>
constexpr auto widgetField(M W::*member, std::string_view key)
{
    return ns::rec::field<mode>(member, key);
}

// The plain keys, in reading order.
template <class W>
constexpr auto kHeadFields
    = ns::rec::fields(widgetField<Read::optional>(&W::repeatCount, ns::keys::repeatCount),
        widgetField<Read::optional>(&W::id, ns::keys::id),
        widgetField<Read::optional>(&W::name, ns::keys::name),
        widgetField<Read::optional>(&W::enable, ns::keys::enable),
        widgetField<Read::optional>(&W::type, ns::keys::type),
        widgetField<Read::optional>(&W::duration, ns::keys::duration),
        widgetField<Read::optional>(&W::displayRatio, ns::keys::displayRatio),
        widgetField<Read::optional>(&W::inAnimation, ns::keys::inAnimation),
        widgetField<Read::optional>(&W::outAnimation, ns::keys::outAnimation),
        widgetField<Read::optional>(&W::dataSource, ns::keys::dataSource),
        widgetField<Read::optional>(&W::originalDataSource, ns::keys::originalDataSource),
        widgetField<Read::optional>(&W::backgroundMusic, ns::keys::backgroundMusic),
        widgetField<Read::optional>(&W::backgroundColor, ns::keys::backgroundColor),
        widgetField<Read::optional>(&W::backgroundDrawable, ns::keys::backgroundDrawable),
        widgetField<Read::optional>(&W::zOrder, ns::keys::zOrder));

// Every key both flavours write apart from "metadata".
template <class W>
constexpr auto kWrittenFields = ns::rec::fields(widgetField<Read::optional>(&W::id, ns::keys::id),
    widgetField<Read::optional>(&W::name, ns::keys::name),
    widgetField<Read::optional>(&W::enable, ns::keys::enable),
    widgetField<Read::optional>(&W::type, ns::keys::type),
    widgetField<Read::optional>(&W::duration, ns::keys::duration),
    widgetField<Read::optional>(&W::repeatCount, ns::keys::repeatCount),
    widgetField<Read::optional>(&W::displayRatio, ns::keys::displayRatio),
    widgetField<Read::optional>(&W::dataSource, ns::keys::dataSource),
    widgetField<Read::optional>(&W::originalDataSource, ns::keys::originalDataSource),
    widgetField<Read::optional>(&W::backgroundMusic, ns::keys::backgroundMusic),
    widgetField<Read::optional>(&W::backgroundColor, ns::keys::backgroundColor),
    widgetField<Read::optional>(&W::backgroundDrawable, ns::keys::backgroundDrawable),
    widgetField<Read::optional>(&W::zOrder, ns::keys::zOrder),
    widgetField<Read::optional>(&W::layout, ns::keys::layout),
    widgetField<Read::optional>(&W::inAnimation, ns::keys::inAnimation),
    widgetField<Read::optional>(&W::outAnimation, ns::keys::outAnimation),
    widgetField<Read::optional>(&W::constraints, ns::keys::constraints),
    widgetField<Read::optional>(&W::border, ns::keys::border));

// Calls visit with the attribute member that a widget of this type carries under "metadata"
// ("PICTURE" only with special effects); returns false for a type without metadata. The type
// is compared byte for byte, so "digital_clock" carries none.
template <class W, class Visit>
bool visitMetadata(W& widget, std::string_view type, bool specialEffects, Visit&& visit)
{
    if (type == kDigitalClock)
        visit(widget.digitalClock);
    else if (type == kAnalogClock)
        visit(widget.analogClock);
    else if (type == kSimpleWeather)
        visit(widget.simpleWeather);
    else if (type == kArchText)
        visit(widget.richTextInfo);
    else if (type == kPicture && specialEffects)
        visit(widget.scrollAttribute);
    else if (type == kColorfulText)
        visit(widget.colorfulText);
    else if (type == kCountTimer)
        visit(widget.countTimer);
    else if (type == kSimpleRss)
        visit(widget.rssMetaData);
    else if (type == kRtMedia)
        visit(widget.rtMedia);
    else if (type == kStreamMedia)
        visit(widget.streamMetadata);
    else
        return false;
    return true;
}

template <class W> void readWidget(const json& j, W& widget)
{
    ns::rec::readFields<Family::absentFails>(j, widget, kHeadFields<W>);
    // "type" is required; at() also refuses a widget that is no object (304).
    ns::rec::read<Read::strict>(j, ns::keys::type, widget.type);

    // A picture has metadata only when the request asks for special effects.
    bool specialEffects = false;
    if (widget.type == kPicture)
        ns::rec::read<Read::optional>(j, ns::keys::isSupportSpecialEffects, specialEffects);
    visitMetadata(widget, widget.type, specialEffects,
        [&](auto& metadata) { ns::rec::read<Read::strict>(j, ns::keys::metadata, metadata); });

    ns::rec::read<Read::optional>(j, ns::keys::layout, widget.layout);
    if constexpr (isFullWidget<W>) {
        // Hosts may send one constraint object instead of a list; it lands in the single
        // constraint member and the list keeps what it held.
        try {
            ns::rec::read<Read::optional>(j, ns::keys::constraints, widget.constraints);
        } catch (const json::exception&) {
            ns::rec::read<Read::optional>(j, ns::keys::constraints, widget.constraint);
        }
    } else {
        ns::rec::read<Read::optional>(j, ns::keys::constraints, widget.constraints);
    }
    ns::rec::read<Read::optional>(j, ns::keys::border, widget.border);
    ns::rec::read<Read::optional>(j, ns::keys::functionStorage, widget.functionStorage);
    ns::rec::read<Read::optional>(
        j, ns::keys::isSupportSpecialEffects, widget.isSupportSpecialEffects);
}

template <class W> void writeWidget(json& j, const W& widget)
{
    ns::rec::writeFields(j, widget, kWrittenFields<W>);
    visitMetadata(widget, widget.type, widget.isSupportSpecialEffects,
        [&](const auto& metadata) { ns::rec::write(j, ns::keys::metadata, metadata); });
    if constexpr (isFullWidget<W>) {
        ns::rec::write(j, ns::keys::functionStorage, widget.functionStorage);
        ns::rec::write(j, ns::keys::isSupportSpecialEffects, widget.isSupportSpecialEffects);
    }
}

} // namespace

void ns::from_json(const json& j, Widget& value)
{
    readWidget(j, value);
}

void ns::to_json(json& j, const Widget& value)
{
    writeWidget(j, value);
}
NS_APPEND_JSON_BY_TREE(Widget);

void ns::from_json(const json& j, WidgetForJson& value)
{
    readWidget(j, value);
}

void ns::to_json(json& j, const WidgetForJson& value)
{
    writeWidget(j, value);
}
NS_APPEND_JSON_BY_TREE(WidgetForJson);

NS_FIELDS(MediaInfo, NS_FIELD(playerId, optional), NS_FIELD(taskId, optional),
    NS_FIELD(layerId, optional), NS_FIELD(pageId, optional), NS_FIELD(containerId, optional));

// {"playerId".., "widget": {"mStartTimeMillis", "mEndTimeMillis", "widget": {the widget}}}:
// the times live in the wrapper, the widget itself one level further down and is read over
// the member.
void ns::from_json(const json& j, MediaInfo& value)
{
    rec::readFields<Family::absentFails>(j, value, NS_FIELDS_OF(MediaInfo));
    const json& wrapper = *rec::lookup<Read::strict, Family::absentFails>(j, keys::widget);
    rec::read<Read::optional>(wrapper, keys::mStartTimeMillis, value.widget.mStartTimeMillis);
    rec::read<Read::optional>(wrapper, keys::mEndTimeMillis, value.widget.mEndTimeMillis);
    from_json(*rec::lookup<Read::strict, Family::absentFails>(wrapper, keys::widget), value.widget);
}

// The widget goes under "widget" as its own object, without the times.
void ns::to_json(json& j, const MediaInfo& value)
{
    rec::writeFields(j, value, NS_FIELDS_OF(MediaInfo));
    rec::write(j, keys::widget, value.widget);
}
NS_APPEND_JSON_BY_TREE(MediaInfo);
