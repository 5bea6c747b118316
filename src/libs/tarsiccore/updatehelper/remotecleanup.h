#pragma once

#include "records/ftp/ftprecords.h"
#include "tarsiccore_global.h"

#include <functional>
#include <string>

// Removes what a stopped or failed upload left on the terminal's FTP server under the
// file's name (an update package, a receiving-card file), so that no half file stands there
// as if it were whole. The FTP client
// offers no removal; this is one short control connection with the transfer's parameters.
namespace remotecleanup {

// True when the server confirmed the removal. The connection keeps to the FTP client's bounds:
// it opens within the connect bound, and each reply may take the stall bound (a terminal slow to
// confirm a file is slow to remove one too). It ends early, unconfirmed, once abandoned says so
// (looked at several times a second): a stop that came while it waits, or an owner going away.
TARSIC_EXPORT bool removeRemoteFile(const ns::FtpParam& parameters, const std::string& password,
    const std::function<bool()>& abandoned = {});

} // namespace remotecleanup
