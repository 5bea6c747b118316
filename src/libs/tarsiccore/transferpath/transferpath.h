#pragma once

#include "tarsiccore_global.h"

#include <optional>
#include <string>

// Names that come from a terminal's reply (folders for uploads) or from a host's request (file
// names inside a local folder) and are joined into FTP or local paths. A folder stays inside the
// FTP session's root and a file name inside its folder: anything that could step out is refused.
class TARSIC_EXPORT TransferPath {
public:
    // The folder as segments joined by "/", without leading or trailing "/" ("a//b/" and
    // "/a/./b" give "a/b"); nothing for an empty folder (only "/" and "." included), a ".."
    // segment, a backslash or a control character.
    static std::optional<std::string> remoteFolder(const std::string& folder);
    // True for a name that stays inside the folder it is joined to: not empty, not "." or "..",
    // no "/" or backslash, no control character.
    static bool plainName(const std::string& name);
    // True for a relative name of one or more plain segments ("a.ttf", "sub/a.ttf").
    static bool relativeName(const std::string& name);
};
