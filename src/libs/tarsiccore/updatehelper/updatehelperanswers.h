#pragma once

#include "errortext/errortext.h"
#include "requester/itarsicrequester.h"
#include "updatehelper/packagecontents.h"

// How the update module's threads answer the host: a callback that throws is logged, never let
// through to the thread, and an empty callback is skipped.
namespace updateanswers {

void answer(const ResultCallback& callback, unsigned short code, const char* text);
// The code with its text from the error table.
void answerCode(const ResultCallback& callback, TarsicError code);
// 65314, 65315 or 65316 for a failed read of a package entry.
TarsicError codeOfReadError(PackageContents::ReadError error);

} // namespace updateanswers
