#pragma once

#include "datamanager/idatamanager.h"
#include "records/ftp/ftprecords.h"
#include "tarsiccore_global.h"

#include <functional>
#include <string>

class FtpClient;

// What the modules that move files with a terminal share: the terminal's FTP parameters from
// the store, and the check that a file name (from a terminal's reply or a host's request) stays
// inside the folder it is meant for.
class TARSIC_EXPORT TerminalFiles {
public:
    // The terminal's stored address and FTP port with the user "admin"; the password follows
    // from the serial number inside the FTP client.
    static ns::FtpParam ftpParam(IDataManager& store, const std::string& sn);

    // A plain name of one file: not empty, not "." or "..", no "/", "\\" or NUL.
    static bool isPlainName(const std::string& name);

    // 0 with target = folder + "/" + name when the name is plain, the folder exists and neither
    // the target nor the download's side file is a symbolic link; otherwise ERR_UNSAFE_FILE_NAME
    // or ERR_DIR_NOT_EXIST, with a text for the host in why, and target untouched.
    static unsigned short targetIn(
        const std::string& folder, const std::string& name, std::string& target, std::string& why);

    // One FTP session of its own (connect, transfer, close), so that transfers of different
    // terminals never share a log-in. A failed connect answers its libcurl code as 2020 + n; the
    // transfer answers as IFtpClient does. The download arrives under a side name and takes the
    // target's name only when whole; what a failed upload left under its name on the terminal
    // is removed.
    static unsigned short fetch(const ns::FtpParam& terminal, const std::string& remotePath,
        const std::string& localPath, std::string& text);
    static unsigned short upload(const ns::FtpParam& terminal, const std::string& localPath,
        const std::string& remotePath, std::string& text);
    // The same on the caller's client, ended early once stopped() holds: looked at before and
    // after the log-in (a stop that lands while a transfer runs ends it through the client's
    // terminatePut), and a failed upload's clean-up gives up then.
    static unsigned short fetchWith(FtpClient& client, const std::function<bool()>& stopped,
        const ns::FtpParam& terminal, const std::string& remotePath, const std::string& localPath,
        std::string& text);
    static unsigned short uploadWith(FtpClient& client, const std::function<bool()>& stopped,
        const ns::FtpParam& terminal, const std::string& localPath, const std::string& remotePath,
        std::string& text);

    // The last part of a terminal path ("/a/b.png" gives "b.png").
    static std::string lastPart(const std::string& remotePath);
};
