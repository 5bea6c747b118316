#pragma once

#include "records/ftp/ftprecords.h"

#include <string>

// Removes what a stopped or failed upload left on the terminal's FTP server under the
// file's name (an update package, a receiving-card file), so that no half file stands there
// as if it were whole. The FTP client
// offers no removal; this is one short control connection with the transfer's parameters.
namespace remotecleanup {

// True when the server confirmed the removal.
bool removeRemoteFile(const ns::FtpParam& parameters, const std::string& password);

} // namespace remotecleanup
