#pragma once

#include "records/engine/recorddecl.h"

#include "records/displaystyle/displaystylerecords.h"

#include <cstdint>
#include <string>
#include <vector>

// How text is drawn in a display program: the attributes of a run of text, plain texts with
// their attributes, the rich-text model (paragraphs of lines of segments, each segment naming
// an attribute set by number), the scrolling picture, the colourful-text and RSS widgets and
// the scale marks of an analog clock.

namespace ns {

// The font of a run of text. "family" is a list of family names, first choice first.
struct CustomFont {
    std::vector<std::string> family {"Arial"};
    std::string style = "NORMAL";
    std::int32_t size = 16;
    bool isUnderline = false;
};
NS_DECLARE_JSON(CustomFont);

// The colourful effect of a run of text. A read appends to "colors".
struct ColorfulTextEffect {
    std::string type;
    std::vector<std::string> colors;
    std::string texture;
    std::string TempTexturePath;
};
NS_DECLARE_JSON(ColorfulTextEffect);

// The attributes of a run of text. "ShadowRadius" and "ShadowDx" are capitalised on the wire.
struct TextProperty {
    std::string backgroundColor = "#00FFFFFF";
    std::string textColor = "#FF0000";
    CustomFont font;
    bool shadowEnable = false;
    std::int32_t ShadowRadius = 10;
    std::int32_t ShadowDx = 2;
    std::int32_t shadowDy = 0;
    std::string shadowColor = "#00ff00";
    bool strokeEnable = false;
    std::int32_t strokeWidth = 0;
    std::int32_t letterSpacing = 0;
    ColorfulTextEffect effects;
};
NS_DECLARE_JSON(TextProperty);

// A text with a switch (the caption of an analog clock).
struct Text {
    bool enable = true;
    std::string text;
    TextProperty textAttributes;
};
NS_DECLARE_JSON(Text);

// A fixed text with its attributes.
struct SolidText {
    std::string text;
    TextProperty textAttributes;
};
NS_DECLARE_JSON(SolidText);

// One numbered attribute set of a rich text; segments refer to it by "key".
struct TextAttribute {
    std::int32_t key = 1;
    TextProperty attributes;
};
NS_DECLARE_JSON(TextAttribute);

// A piece of a line and the number of the attribute set it is drawn with.
struct Seg {
    std::int32_t attributeKey = 1;
    std::string content;
};
NS_DECLARE_JSON(Seg);

struct Line {
    std::vector<Seg> segs;
};
NS_DECLARE_JSON(Line);

struct Paragraph {
    std::string verticalAlignment;
    std::string horizontalAlignment;
    std::string backgroundColor = "#000000FF";
    std::int32_t lineSpacing = 0;
    std::int32_t letterSpacing = 0;
    std::vector<Line> lines;
};
NS_DECLARE_JSON(Paragraph);

struct RichTextContent {
    DisplayStyle displayStyle;
    std::vector<TextAttribute> textAttributes;
    bool autoPaging = true;
    std::vector<Paragraph> paragraphs;
    BackgroundMusic backgroundMusic;
};
NS_DECLARE_JSON(RichTextContent);

// The metadata of an "ARCH_TEXT" widget.
struct RichTextInfo {
    std::string itemSource;
    RichTextContent content;
    std::string VerTextAlignment = "CENTER";
    std::string HorTextAlignment = "CENTER";
};
NS_DECLARE_JSON(RichTextInfo);

// The metadata of a "PICTURE" widget with special effects.
struct ScrollAttribute {
    ScrollAttributes scrollAttributes;
};
NS_DECLARE_JSON(ScrollAttribute);

// An offset of a colourful text; read inside ns::ColorfulContent, never written there.
struct OffSetInfo {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
NS_DECLARE_JSON(OffSetInfo);

struct ColorfulContent {
    std::string content = "请输入文字";
    ScrollAttributes scrollAttributes;
    TextProperty textAttributes;
    OffSetInfo offSetInfo;
};
NS_DECLARE_JSON(ColorfulContent);

// The metadata of a "COLORFUL_TEXT" widget.
struct ColorfulText {
    ColorfulContent content;
};
NS_DECLARE_JSON(ColorfulText);

// The attributes of the three parts of an RSS item.
struct RssTextAttribute {
    TextProperty title;
    TextProperty pubTime;
    TextProperty body;
};
NS_DECLARE_JSON(RssTextAttribute);

// The metadata of a "SIMPLE_RSS" widget; the feed address is the widget's "dataSource".
struct RSSMetaData {
    std::int32_t updatePeriod = 60000;
    bool titleEnable = true;
    bool pubTimeEnable = true;
    bool bodyEnable = true;
    bool bodyImageEnable = true;
    RssTextAttribute textAttributes;
    DisplayStyle displayStyle;
};
NS_DECLARE_JSON(RSSMetaData);

// The scale marks of an analog clock.
struct Scale {
    bool enable = true;
    std::string shape = "RECTANGLE";
    std::int32_t width = 6;
    std::int32_t height = 6;
    std::string color = "#ff00ff00";
    TextProperty textAttributes;
};
NS_DECLARE_JSON(Scale);

// A text offset, offered to hosts; no record of the library holds it.
struct TextOffset {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
NS_DECLARE_JSON(TextOffset);

} // namespace ns
