/*
 * Maps a field's number to its column name and tests table and column names against the fixed
 * lists. The lookup by field and the column test read the same array, built once on first use, so
 * every name the lookup finds also passes the test.
 */
#include "datamanager/storeschema.h"

#include <algorithm>

namespace storeschema {

// The names live to the very end of the process (never destroyed): a thread that still writes
// while the process exits (a late reply) must not meet them gone.
const std::array<std::string, fieldCount>& columnNames()
{
    // A name's position is its field's value, so inserting or reordering names would make existing
    // fields use other columns. Too many names for fieldCount do not compile, but too few leave
    // empty strings at the end without any error.
    static const auto* const names = new std::array<std::string, fieldCount> {
        "TIMING_SERVERS_CUMORA", // 0
        "TIMING_SERVERS_CUSTOM", // 1
        "NODE_SERVERS_CUMORA", // 2
        "NODE_SERVERS_CUSTOM", // 3
        "LANGUAGE", // 4
        "PLAN", // 5
        "PLAYSOLUTION", // 6
        "PLAYLIST", // 7
        "PLAYSOLUTIONRELATION", // 8
        "SCHEDULECONSTRAINT", // 9
        "RESOLUTIONRATIO", // 10
        "PROGRAMTEMPLATE", // 11
        "FILEPATH", // 12
        "NODE_LIST_CUMORA", // 13
        "AUDIOLIST", // 14
        "sn", // 15
        "productName", // 16
        "width", // 17
        "height", // 18
        "rotation", // 19
        "aliasName", // 20
        "loginedbyothers", // 21
        "username", // 22
        "tcpPort", // 23
        "ftpPort", // 24
        "syssetFtpPort", // 25
        "syssetTcpPort", // 26
        "key", // 27
        "platform", // 28
        "privacy", // 29
        "ip", // 30
        "password", // 31
        "validition", // 32
        "logined", // 33
        "loginedUsernames", // 34
        "encrypt", // 35
        "ignoreTime", // 36
        "rememberPwd", // 37
        "ftpLocalPath", // 38
        "configInfo", // 39
        "installedPackageVersions", // 40
        "firmwareInfo", // 41
        "productInfo", // 42
        "version", // 43
        "screenMosaicInfo", // 44
        "mosaicSize", // 45
        "SDKRootDir", // 46
        "MEDIA_PATH", // 47
        "MEDIA_MD5", // 48
        "screenLogUrl", // 49
        "screenLogTime", // 50
        "screenLogFileName", // 51
        "screenLogFileSize", // 52
        "CloudUserName", // 53
        "CloudPassWord", // 54
        "CloudPhone", // 55
        "CloudEmail", // 56
        "CloudToken", // 57
    };
    return *names;
}

const std::string& columnName(TarsicFieldName field)
{
    // Returned by reference, so it too is never destroyed.
    static const auto* const empty = new std::string;
    const auto value = static_cast<int>(field);
    // Both bounds are checked before the conversion to an unsigned index, where -1 would become a
    // huge number. For example, 15 gives "sn", while 58 and -1 give the empty text.
    return value >= 0 && value < fieldCount ? columnNames()[static_cast<std::size_t>(value)]
                                            : *empty;
}

bool isStoreTable(const std::string& name)
{
    // The comparison is by content and whole length, so "Commonconfig" or a name with anything
    // appended does not match.
    for (const char* table :
        {commonconfig, terminalinfo, programinfo, mediainfo, registrationLoginForm})
        if (name == table)
            return true;
    return false;
}

bool isStoreColumn(const std::string& name)
{
    const auto& names = columnNames();
    // mediaFileColumn belongs to no field and is missing from the array, hence its own comparison.
    // "ID" is in neither place, so the answer for it is false.
    return name == mediaFileColumn || std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace storeschema
