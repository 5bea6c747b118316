#pragma once

// Fonts: the fonts named in a deletion request, the fonts a terminal offers, and the fonts of
// a font update or a program transfer.

#include "records/engine/recorddecl.h"

#include <string>
#include <vector>

namespace ns {

// One font, by name.
struct FontInfo {
    std::string name;
};
NS_DECLARE_JSON(FontInfo);

// The fonts named in a font request.
struct FontDetail {
    std::vector<FontInfo> fonts;
};
NS_DECLARE_JSON(FontDetail);

// The host's font-deletion request.
struct TerminalFont {
    std::string sn;
    FontDetail taskInfo;
};
NS_DECLARE_JSON(TerminalFont);

// One font a terminal supports (read only; every key optional).
struct SupportFonts {
    std::string name;
    std::string src;
};
NS_DECLARE_READER(SupportFonts);

// The fonts a terminal offers (read only).
struct TerminalFontResponse {
    std::vector<SupportFonts> supportFonts;
};
NS_DECLARE_READER(TerminalFontResponse);

// One font of a font update or a program transfer: its name, styles and files.
struct UpdateFontInfo {
    std::string name;
    std::vector<std::string> style;
    std::vector<std::string> file;
};
NS_DECLARE_JSON(UpdateFontInfo);

struct UpdateFontDetail {
    std::vector<UpdateFontInfo> fonts;
};
NS_DECLARE_JSON(UpdateFontDetail);

// The host's font-update request: the terminal, the local font folder and the fonts.
struct UpdateFont {
    std::string sn;
    std::string localFontPath;
    UpdateFontDetail taskInfo;
};
NS_DECLARE_JSON(UpdateFont);

} // namespace ns
