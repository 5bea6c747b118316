/*
 * Builds expected JSON from small functions that nest into larger ones: animation() goes into
 * displayStyle(), which goes into richTextInfo(), rssMetaData() and rtMedia(). A change to a small
 * block therefore alters every document that contains it. Each call returns a new value, so a
 * caller can edit its copy freely. Two templates complement these documents: one compares records
 * built over patterned and over value-initialised storage, the other feeds a reader damaged
 * variants of a sample.
 */
#pragma once

// Shared by the widget-family record tests: the JSON that default records of the family are
// expected to write, spelled out key by key (never produced by the writers under test), and a
// check that a record's start state does not depend on the memory it is built in.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace widgetgolden {

using json = nlohmann::json;

inline json textProperty()
{
    return json::parse(R"({
        "ShadowDx": 2, "ShadowRadius": 10, "backgroundColor": "#00FFFFFF",
        "effects": {"TempTexturePath": "", "colors": [], "texture": "", "type": ""},
        "font": {"family": ["Arial"], "isUnderline": false, "size": 16, "style": "NORMAL"},
        "letterSpacing": 0, "shadowColor": "#00ff00", "shadowDy": 0, "shadowEnable": false,
        "strokeEnable": false, "strokeWidth": 0, "textColor": "#FF0000"})");
}

inline json animation()
{
    return json::parse(R"({"duration": 0, "type": 0})");
}

inline json scrollEffect()
{
    // The space after MARQUEE_LEFT is part of the expected value. effects() below has the same
    // keys but no such space, and a different spacing and speed, so the two cannot be merged.
    return json::parse(R"({"animation": "MARQUEE_LEFT ", "headTailSpacing": "0",
        "isHeadTail": true, "speed": 1.0, "speedByPixelEnable": false})");
}

inline json scrollAttributes()
{
    // The library makes an object of a braced list only when each element is a pair that starts
    // with text. Without the outer braces this would be an array holding "effects" and the
    // document.
    return {{"effects", scrollEffect()}};
}

inline json displayStyle()
{
    return {{"pageSwitchAttributes", {{"inAnimation", animation()}, {"remainDuration", 10000}}},
        {"scrollAttributes", scrollAttributes()}, {"singleLine", false}, {"type", "PAGE_SWITCH"}};
}

inline json effects()
{
    return json::parse(R"({"animation": "MARQUEE_LEFT", "headTailSpacing": "100",
        "isHeadTail": true, "speed": 3.0, "speedByPixelEnable": false})");
}

inline json area()
{
    return json::parse(R"({"city": "西安", "cityCode": "CN101110101", "country": "中国",
        "county": "西安", "province": "陕西省"})");
}

inline json solidText()
{
    return {{"text", ""}, {"textAttributes", textProperty()}};
}

inline json scale()
{
    return {{"color", "#ff00ff00"}, {"enable", true}, {"height", 6}, {"shape", "RECTANGLE"},
        {"textAttributes", textProperty()}, {"width", 6}};
}

inline json hand()
{
    return {{"color", ""}, {"enable", true}};
}

inline json weekdays()
{
    // The order counts, as JSON arrays compare element by element; the list starts with Sunday.
    return json::parse(R"(["星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"])");
}

inline json date()
{
    // In this ordinary literal \n is a real line break, so the expected text has two lines.
    return {{"enable", true}, {"regular", "$dd/$MM/$yyyy\n$E"}, {"textAttributes", textProperty()},
        {"weekTemplates", weekdays()}};
}

inline json analogClock()
{
    // Differs from digitalClock() in its defaults: "gmt" is filled here and empty there. The
    // "text" block is spelled out because it has an "enable" key that solidText() lacks.
    return {{"background", {{"color", "#000000"}}}, {"date", date()}, {"gmt", "UTC+08:00"},
        {"hourHand", hand()}, {"hourScale", scale()}, {"minuteHand", hand()},
        {"minuteScale", scale()}, {"secondHand", hand()},
        {"text", {{"enable", true}, {"text", ""}, {"textAttributes", textProperty()}}},
        {"zone", ""}};
}

inline json digitalClock()
{
    // Empty lists need json::array(), since bare braces would not produce an array.
    return {{"gmt", ""}, {"regular", ""}, {"solidText", solidText()},
        {"suffixTemplates", json::array()}, {"textAttributes", textProperty()},
        {"weekTemplates", json::array()}, {"zone", ""}};
}

inline json simpleWeather()
{
    return {{"area", area()}, {"cityNewCode", ""}, {"effects", effects()},
        {"isShowInOneLine", false}, {"isShowUnit", true}, {"language", "zh-cn"},
        {"refreshPeriod", 300000}, {"regular", "天气:$w\n温度:$t\n风力:$b级\n当前温度:$c\n湿度:$h"},
        {"temperatureUnit", "Celsius"}, {"textAttributes", textProperty()}, {"weatherSource", 1},
        {"windSpeedUnit", "m"}, {"windType", "wind_sc"}};
}

inline json richTextInfo()
{
    // "textAttributes" is a list in this document, while most other blocks here hold a single
    // object under that key.
    return {{"HorTextAlignment", "CENTER"}, {"VerTextAlignment", "CENTER"},
        {"content",
            {{"autoPaging", true}, {"backgroundMusic", {{"duration", 0}, {"isTextSync", false}}},
                {"displayStyle", displayStyle()}, {"paragraphs", json::array()},
                {"textAttributes", json::array()}}},
        {"itemSource", ""}};
}

inline json scrollAttribute()
{
    // Adds one more level around scrollAttributes(), giving
    // {"scrollAttributes":{"effects":{...}}}.
    return {{"scrollAttributes", scrollAttributes()}};
}

inline json colorfulText()
{
    // "content" occurs twice: the outer key holds an object, whose own "content" is the text.
    return {{"content",
        {{"content", "请输入文字"}, {"scrollAttributes", scrollAttributes()},
            {"textAttributes", textProperty()}}}};
}

inline json countTimer()
{
    return {{"countType", "COUNT_DOWN"}, {"isDisplayMilliseconds", false}, {"regular", ""},
        {"regularNew", ""}, {"solidText", solidText()}, {"targetDateTime", 0},
        {"textAttributes", textProperty()}, {"units", json::array()}};
}

inline json rssMetaData()
{
    // "textAttributes" is keyed by part here, with a full property block each for body,
    // publication time and title.
    return {{"bodyEnable", true}, {"bodyImageEnable", true}, {"displayStyle", displayStyle()},
        {"pubTimeEnable", true},
        {"textAttributes",
            {{"body", textProperty()}, {"pubTime", textProperty()}, {"title", textProperty()}}},
        {"titleEnable", true}, {"updatePeriod", 60000}};
}

inline json rtMedia()
{
    return {{"displayStyle", displayStyle()}, {"layoutStyles", json::array()}, {"regular", ""},
        {"regularContents", json::array()}, {"solidText", solidText()},
        {"temperatureCompensation", 0}, {"temperatureUnit", "Celsius"},
        {"textAttributes", textProperty()}, {"unitTextAttributes", textProperty()},
        {"updatePeriod", 10000}, {"valueTextAttributes", textProperty()}};
}

inline json streamMetadata()
{
    return json::parse(R"({"modelData": {"src": "", "stream_media_protocol_type": "",
        "stream_media_type": "", "volume": 10000}, "subType": "STREAM"})");
}

inline json sdkBorder()
{
    // These effects have the same keys as effects() but values of their own, so they are written
    // out. The thickness is one text that mixes pixel, percent and plain values.
    return json::parse(R"({"backgroundColor": "#ff000000", "borderThickness": "2px,3px,5%,6",
        "cornerRadius": "2%", "effects": {"animation": "CLOCK_WISE", "headTailSpacing": "",
        "isHeadTail": false, "speed": 0, "speedByPixelEnable": true}, "name": "border",
        "style": 0})");
}

// A default ns::Widget as written.
inline json widget()
{
    return {{"backgroundColor", "#00000000"}, {"backgroundDrawable", ""}, {"backgroundMusic", ""},
        {"border", sdkBorder()}, {"constraints", json::array()}, {"dataSource", ""},
        {"displayRatio", "FULL"}, {"duration", 5000}, {"enable", true}, {"functionStorage", ""},
        {"id", 1}, {"inAnimation", animation()}, {"isSupportSpecialEffects", false},
        {"layout", {{"height", "100%"}, {"width", "100%"}, {"x", "0"}, {"y", "0"}}}, {"name", ""},
        {"originalDataSource", ""}, {"outAnimation", animation()}, {"repeatCount", 1}, {"type", ""},
        {"zOrder", 0}};
}

// A default ns::WidgetForJson as written.
inline json widgetForJson()
{
    // Starts from widget(), so a key added there is expected here too unless it is erased. Three
    // values differ: "id" goes from 1 to 0, "duration" from 5000 to 10000 and "displayRatio" from
    // "FULL" to empty.
    json w = widget();
    w.erase("functionStorage");
    w.erase("isSupportSpecialEffects");
    w["id"] = 0;
    w["duration"] = 10000;
    w["displayRatio"] = "";
    return w;
}

// Builds T by default-initialisation over storage filled with a pattern and checks that it
// writes what a value-initialised T writes: every member has a start value of its own, so no
// byte of the storage shows through.
template <class T> void expectDefinedStart(const char* name)
{
    // The buffer is static and shared by all calls for the same T, so the pattern has to be laid
    // down again each time.
    alignas(T) static unsigned char storage[sizeof(T)];
    std::memset(storage, 0xA5, sizeof storage);
    // A new object's members start out indeterminate, so the compiler could drop the memset as
    // having no effect. The empty asm claims to read the memory and so forces the bytes to be
    // written.
    asm volatile("" : : "r"(storage) : "memory"); // keep the pattern stores
    // There must be no parentheses or braces after T: they would value-initialise the record and
    // could zero the very members this check looks for.
    T* record = new (storage) T;
    json fromPattern;
    to_json(fromPattern, *record);
    // Placement new allocates nothing, so the destructor is called by hand and there is no delete.
    record->~T();
    // Value-initialisation zeroes a member that has no initialiser. A 32-bit integer of that sort
    // would read 0 here and -1515870811 (0xA5A5A5A5) from the pattern, so the two documents
    // differ.
    json fromValue;
    to_json(fromValue, T {});
    EXPECT_EQ(fromPattern, fromValue) << name << " has a member without a start value";
}

// Replaces, one at a time, every value inside `sample` down to `maxDepth` levels (the whole
// document included) with values of other kinds, and reads each result into a fresh T: the
// reader must either accept it or raise the JSON library's own exception, and the record must
// still write.
template <class T>
void expectOnlyJsonErrors(const json& sample, const char* name, std::size_t maxDepth = 64)
{
    // Besides the wrong kinds, two numbers test the ranges: 1e300 is far above the largest float,
    // and 4294967296 is one more than 32 unsigned bits can hold. The text holds valid JSON but
    // must still be treated as text.
    static const std::vector<json> hostile = {nullptr, true, 1e300, 4294967296LL, "{\"a\":1}",
        json::array({json::array()}), json::object()};
    std::vector<json::json_pointer> paths;
    // Held in a std::function because the lambda calls itself by name.
    std::function<void(const json&, const json::json_pointer&, std::size_t)> collect
        = [&](const json& node, const json::json_pointer& at, std::size_t depth) {
              // The node is recorded before the depth check, so nodes at the limit are still
              // replaced and only their children are skipped. A maxDepth of 0 gives just the whole
              // document, and 1 adds its direct members.
              paths.push_back(at);
              if (depth == maxDepth)
                  return;
              if (node.is_object())
                  for (const auto& item : node.items())
                      collect(item.value(), at / item.key(), depth + 1);
              else if (node.is_array())
                  for (std::size_t i = 0; i < node.size(); ++i)
                      collect(node[i], at / i, depth + 1);
          };
    collect(sample, json::json_pointer(), 0);
    // Each path is tried with each of the seven values. For {"a":[1,2]} the paths are the root,
    // /a, /a/0 and /a/1, which makes 28 reads.
    for (const auto& path : paths) {
        for (const json& value : hostile) {
            // A fresh copy each time keeps the rest of the sample intact, so a failure points to
            // one path and one value. The empty path replaces the whole document.
            json input = sample;
            input[path] = value;
            T record {};
            try {
                // A read that fails may leave the record partly filled. The JSON library's
                // exceptions are an accepted outcome and are dropped, and the write below then
                // runs on whatever state the record is in.
                from_json(input, record);
            } catch (const json::exception&) {
            } catch (...) {
                ADD_FAILURE() << name << ": a non-JSON exception for " << input.dump();
            }
            json out;
            EXPECT_NO_THROW(to_json(out, record)) << name << " " << path.to_string();
        }
    }
}

} // namespace widgetgolden
