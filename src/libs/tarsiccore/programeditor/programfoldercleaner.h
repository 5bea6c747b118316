#pragma once

#include "tarsiccore_global.h"

#include <string>

// Empties a program folder before the program goes: every plain file directly inside it is
// removed. Sub-folders and symbolic links stay (a link may lead out of the folder), and so does
// a program folder that is itself a link. The folder is opened once without following a link
// and every entry is looked at and removed through that handle, so a folder replaced by a link
// meanwhile is never followed; an entry that cannot be looked at or removed is logged and the
// others still go.
class TARSIC_EXPORT ProgramFolderCleaner {
public:
    static void clear(const std::string& folder);
};
