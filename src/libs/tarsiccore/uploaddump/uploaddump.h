#pragma once

#include "tarsiccore_global.h"

class httptTools;

#include <atomic>
#include <string>

// Crash reports: the handler (ZQExceptionHandler) and the posting of the dumps it leaves.

// Keeps the root folder and the credentials for crash reports (replacing earlier ones), creates
// rootDir + "/dump/" and, once per process, installs the crash handler on that folder (the
// folder of the first call). False, with a log line and no handler installed, when the folder
// is not the user's alone (see PlayerPath::createPrivateDir).
TARSIC_EXPORT bool installDumpHandler(const std::string& rootDir, const std::string& credentials);

// Posts every "*.dmp" file of the latest root's "/dump/" folder, in name order, to the
// crash collector (setting "crashCollectorHost"), or when that fails to the second one
// ("crashCollectorHostBackup"), and deletes each one that was posted; the ".txt" side files stay.
// Only plain files of this user are sent, from the descriptor they were opened by without
// following a link (see OwnFileSender): a link, a folder or another user's file stays unsent.
// Does nothing unless the setting "uploadDumpFile" is true, nor when the folder is not the
// user's alone. Runs on the start-up thread, never in the crash handler. The posts go through
// http, whose owner ends a post under way with http.endTransfers(); stop (when given) ends the
// run between two files and leaves out the second collector after a failed post.
TARSIC_EXPORT void dumpcallback(httptTools& http, const std::atomic<bool>* stop = nullptr);

// The two collector addresses: the host setting (a value naming its scheme, "http://" or
// "https://", is used as it is, others get "https://") followed by "/crashreports".
TARSIC_EXPORT std::string crashCollectorUrl(bool backup);

inline constexpr const char* crashCollectorHostKey = "crashCollectorHost";
inline constexpr const char* crashCollectorHostDefault = "crash.tarsic.invalid";
inline constexpr const char* crashCollectorBackupKey = "crashCollectorHostBackup";
inline constexpr const char* crashCollectorBackupDefault = "crash-backup.tarsic.invalid";
