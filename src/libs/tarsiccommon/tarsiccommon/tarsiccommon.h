#pragma once

#include "datamanager/datamanager.h"
#include "quilhardware/quilhardware.h"
#include "records/ftp/ftprecords.h"
#include "tarsiccommon_global.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace ns {
struct SendProgramFilePaths;
}

// Small services of the feature modules: file and folder chores, MD5 digests (cached in the
// local store by path), name splitting, number and time conversions, FTP listing parsing, the
// machine's disk serial number and two reachability probes. The object keeps no state between
// calls; no operation throws on bad input.
class TARSICCOMMON_EXPORT TarsicCommon {
public:
    TarsicCommon();

    // Deletes the plain, non-hidden files directly in the folder; false when it does not exist.
    bool clearFile(const std::string& folder);
    // True when anything exists at the path, else whether creating it (with parents) worked.
    bool createDir(const std::string& folder);
    // Seconds since 1970-01-01 00:00 UTC as decimal text, and as a number.
    std::string getCurrentTime();
    int getCurrentTime2Int();
    // Milliseconds since the same epoch as decimal text.
    QString getCurrentTime2MilliSecond();
    // The plain files of a saved Unix long listing, in file order; empty when unreadable.
    ns::FileInfos getFTPFileNames(const std::string& listingPath);
    // The plain files of a Unix long listing held in memory, read as getFTPFileNames reads a
    // saved one.
    ns::FileInfos readFTPListing(const std::string& listing);
    // MD5 of the file's content (32 lower-case hex digits), from the store when it holds the
    // digest of this file as it is now (its size and modification time); "" for an empty path
    // or a file that cannot be read.
    std::string getFileMD5(const std::string& path);
    // Names of the plain, non-hidden files in the folder, ordered by name ignoring case.
    std::vector<std::string> getFileNames(const std::string& folder);
    // The summed sizes of the media files, the keys of mediasPath (programPath is not counted).
    long getFileTotalSize(const ns::SendProgramFilePaths& paths);
    // The terminal's FTP password: the last eight characters of the serial number (a shorter
    // one padded on the left with "0") followed by the nine-character suffix of the setting
    // "ftpPasswordSuffix". Never logged.
    std::string getFtpPassword(const std::string& sn);
    // The system disk's serial number, "" when it cannot be read.
    std::string getHardWare();
    // Size in bytes; 0 for an empty path or a missing file.
    long getSignalFileSize(const std::string& path);
    // MD5 of the text's Latin-1 form (other characters become "?"), lower-case hex.
    std::string getStringMD5(const std::string& text);
    // Milliseconds a blocking look-up of the host name takes; 10000 when it gives no address.
    int getWebResponseTime(const std::string& host);
    // True when a look-up of the host of the setting "internetProbeHost" gives an address
    // within the setting "internetProbeWaitMs" (500 ms by default; false after it).
    bool hasInternet();
    void hello();
    std::string intToString(int value);
    // The decimal number from the eighth character on, 0 when it is none (or out of range).
    std::int64_t programNameToProgramID(const std::string& programName);
    // Paths of the entries matching any pattern, deepest folders first, appended to found;
    // returns a copy of found.
    std::vector<std::string> searchFile(const std::string& folder,
        const std::vector<std::string>& patterns, std::vector<std::string>& found);
    // Text after the last "/" (the whole text when there is none).
    std::string spliteString(const std::string& path);
    // Text after the last "." (the whole text when there is none).
    std::string spliteStringGetSuffix(const std::string& fileName);
    // RFC 3986 percent-encoding of the UTF-8 bytes (unreserved characters stay).
    std::string stringUnicode(const std::string& text);
    // Text before the first "." (the whole text when there is none).
    std::string throughNameGetMD5(const std::string& fileName);
    // "yyyy-MM-dd hh:mm:ss" taken as UTC, in seconds since the epoch; 4294967295 when the text
    // does not match.
    std::int64_t timeToUTCMill(const std::string& dateTime);
    // Replaces the file's content with the text and a line end, in UTF-8, as a whole: false
    // when the file cannot be written, and the earlier content then stays.
    bool writeJsonFile(const std::string& path, const std::string& text);

private:
    DataManager m_dataManager;
    QuilHardWare m_hardWare;
};
