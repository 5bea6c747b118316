/*
 * Builds the JSON code of the font records from field lists: absentAsNull records read a missing
 * required key as null, absentFails records fail on its absence, and the two records of a
 * terminal's fonts get a reader only.
 */
#include "records/font/fontrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(FontInfo, absentAsNull, NS_FIELD(name, required));

NS_RECORD(FontDetail, absentAsNull, NS_FIELD(fonts, required));

NS_RECORD(TerminalFont, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD_READER(SupportFonts, absentFails, NS_FIELD(name, optional), NS_FIELD(src, optional));

NS_RECORD_READER(TerminalFontResponse, absentFails, NS_FIELD(supportFonts, optional));

NS_RECORD(UpdateFontInfo, absentFails, NS_FIELD(name, required), NS_FIELD(style, required),
    NS_FIELD(file, required));

NS_RECORD(UpdateFontDetail, absentFails, NS_FIELD(fonts, required));

NS_RECORD(UpdateFont, absentFails, NS_FIELD(sn, required), NS_FIELD(localFontPath, required),
    NS_FIELD(taskInfo, required));
