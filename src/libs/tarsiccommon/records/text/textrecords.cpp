/*
 * Gives each text record the list of fields that its JSON reader and writer work through. The
 * struct members in the header supply the defaults, and since every field here is optional, an
 * absent key leaves the member as it is. Records nest by member type, so a RichTextInfo read
 * passes down through content, paragraphs and lines to the segments. Two fields depart from the
 * plain rule: the effect colours are appended, and the offset of ColorfulContent is not written.
 */
#include "records/text/textrecords.h"

#include "records/engine/recordengine.h"

// Field lists are in reading order, which differs from member order for some records; the
// written objects sort their keys, so the order never shows in the output.

NS_RECORD(CustomFont, absentFails, NS_FIELD(family, optional), NS_FIELD(size, optional),
    NS_FIELD(style, optional), NS_FIELD(isUnderline, optional));

// With appendTexts the colours are added to those already in the record, so two reads of two
// colours into one effect leave four.
NS_RECORD(ColorfulTextEffect, absentFails, NS_FIELD(type, optional), NS_FIELD(texture, optional),
    NS_FIELD(TempTexturePath, optional), NS_FIELD(colors, optional).appendTexts());

// A "font" or "effects" object replaces the whole member, starting from its defaults. This is also
// why colours do not build up when the same TextProperty is read repeatedly.
NS_RECORD(TextProperty, absentFails, NS_FIELD(font, optional), NS_FIELD(backgroundColor, optional),
    NS_FIELD(textColor, optional), NS_FIELD(shadowEnable, optional),
    NS_FIELD(ShadowRadius, optional), NS_FIELD(shadowColor, optional), NS_FIELD(ShadowDx, optional),
    NS_FIELD(shadowDy, optional), NS_FIELD(letterSpacing, optional),
    NS_FIELD(strokeEnable, optional), NS_FIELD(strokeWidth, optional), NS_FIELD(effects, optional));

NS_RECORD(Text, absentFails, NS_FIELD(enable, optional), NS_FIELD(text, optional),
    NS_FIELD(textAttributes, optional));

NS_RECORD(SolidText, absentFails, NS_FIELD(text, optional), NS_FIELD(textAttributes, optional));

// The default key of 1 equals the default attributeKey of Seg, so a set and a segment that both
// omit their number still belong together.
NS_RECORD(TextAttribute, absentFails, NS_FIELD(key, optional), NS_FIELD(attributes, optional));

NS_RECORD(Seg, absentFails, NS_FIELD(attributeKey, optional), NS_FIELD(content, optional));

NS_RECORD(Line, absentFails, NS_FIELD(segs, optional));

// The lines sent replace the earlier ones, unlike the effect colours.
NS_RECORD(Paragraph, absentFails, NS_FIELD(lines, optional), NS_FIELD(lineSpacing, optional),
    NS_FIELD(letterSpacing, optional), NS_FIELD(verticalAlignment, optional),
    NS_FIELD(horizontalAlignment, optional), NS_FIELD(backgroundColor, optional));

NS_RECORD(RichTextContent, absentFails, NS_FIELD(backgroundMusic, optional),
    NS_FIELD(displayStyle, optional), NS_FIELD(autoPaging, optional),
    NS_FIELD(paragraphs, optional), NS_FIELD(textAttributes, optional));

NS_RECORD(RichTextInfo, absentFails, NS_FIELD(itemSource, optional), NS_FIELD(content, optional),
    NS_FIELD(VerTextAlignment, optional), NS_FIELD(HorTextAlignment, optional));

NS_RECORD(ScrollAttribute, absentFails, NS_FIELD(scrollAttributes, optional));

// Both numbers are written when this record stands alone; the noWrite mark sits on the field of
// ColorfulContent that holds it.
NS_RECORD(OffSetInfo, absentFails, NS_FIELD(x, optional), NS_FIELD(y, optional));

// The offset is taken from requests but never sent on.
NS_RECORD(ColorfulContent, absentFails, NS_FIELD(content, optional),
    NS_FIELD(scrollAttributes, optional), NS_FIELD(textAttributes, optional),
    NS_FIELD(offSetInfo, optional).noWrite());

NS_RECORD(ColorfulText, absentFails, NS_FIELD(content, optional));

NS_RECORD(RssTextAttribute, absentFails, NS_FIELD(title, optional), NS_FIELD(body, optional),
    NS_FIELD(pubTime, optional));

// The text attributes are replaced as one unit: a source that gives only the title resets the
// publication time and body attributes to their defaults.
NS_RECORD(RSSMetaData, absentFails, NS_FIELD(updatePeriod, optional),
    NS_FIELD(titleEnable, optional), NS_FIELD(pubTimeEnable, optional),
    NS_FIELD(bodyEnable, optional), NS_FIELD(bodyImageEnable, optional),
    NS_FIELD(textAttributes, optional), NS_FIELD(displayStyle, optional));

NS_RECORD(Scale, absentFails, NS_FIELD(enable, optional), NS_FIELD(shape, optional),
    NS_FIELD(width, optional), NS_FIELD(height, optional), NS_FIELD(color, optional),
    NS_FIELD(textAttributes, optional));

NS_RECORD(TextOffset, absentFails, NS_FIELD(x, optional), NS_FIELD(y, optional));
