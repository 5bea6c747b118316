// The exported functions of the program transfer, the terminal fonts and the play log with the
// SDK started under a temporary root: which names exist in which forms, and the answers of each
// form for requests that are settled before anything is sent.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "callbackrecorder.h"
#include "coreexport.h"
#include "exportstest.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testsupport::exported;

using testsupport::hostTarget;
using testsupport::recordingCallback;
using testsupport::recordingCallbackW;

// Adds nothing of its own: folder(), from which the requests below take their paths, comes from
// the shared fixture.
class TransferExports : public testsupport::ExportsTest { };

TEST_F(TransferExports, TheFormsOfEveryRowExist)
{
    // The flag is the expected presence: the lookup by name must give a pointer for true and null
    // for false. A name that becomes exported by accident therefore fails here just as one that
    // goes missing does.
    const std::vector<std::pair<const char*, bool>> rows = {
        {"zlStartTransferProgramAsync", true},
        {"zlStartTransferProgramAsyncW", true},
        {"startTransferProgram", true},
        {"zlStopProgramTransferAsync", true},
        {"zlStopProgramTransferAsyncW", true},
        {"stopProgramTransfer", true},
        {"zlGetPlaylogPathAsync", true},
        {"zlGetPlaylogPathAsyncW", true},
        {"getPlaylogPath", true},
        {"zlDeleteFontAsync", true},
        {"zlDeleteFontAsyncW", true},
        {"deleteFont", true},
        {"zlGetTerminalFontAsync", true},
        {"zlGetTerminalFontAsyncW", true},
        {"getTerminalFont", true},
        {"zlUpdateFontAsync", true},
        {"zlUpdateFontAsyncW", true},
        {"updateFont", true},
        // Reached by no exported function.
        {"finishTransferProgram", false},
        {"getTransferProgramUrl", false},
        {"getPlayFontUploadPath", false},
        {"zlGetPlayFontUploadPathAsync", false},
        {"deleteFile", false},
        {"isFileExisted", false},
        {"getUSBAuthentic", false},
        {"setUSBAuthentic", false},
        {"getInfraredConfig", false},
    };
    // A failed expectation does not end the loop, so one run reports each wrong name.
    for (const auto& row : rows)
        EXPECT_EQ(exported(row.first) != nullptr, row.second) << row.first;
}

// Each form of each row, with a request that is answered before anything is sent.
TEST_F(TransferExports, EveryFormAnswersSettledRequestsOnce)
{
    using Narrow = void (*)(const char*, ExportCallback);
    using Wide = void (*)(const char*, ExportCallbackW);
    // gone.mp4 is named inside the test's folder but not created by this test, so the start must
    // be refused with 2105.
    const std::string missingMedia = nlohmann::json {{"sn", "EXPORTSN"},
        {"sendProgramFilePaths",
            {{"programPath", folder()}, {"mediasPath", {{folder() + "/gone.mp4", ""}}}}}}
                                         .dump();
    // The font's file name climbs out of its folder with "../", which the update must answer with
    // 65317.
    const std::string badFont = nlohmann::json {{"sn", "EXPORTSN"}, {"localFontPath", folder()},
        {"taskInfo",
            {{"fonts",
                {{{"name", "A"}, {"style", nlohmann::json::array()}, {"file", {"../x.ttf"}}}}}}}}
                                    .dump();
    // One request with the code that all three forms must answer. The wide form differs only in
    // its callback type; its request is still a narrow string, so the same text serves each call.
    struct Row {
        const char* name;
        Narrow async;
        Wide wide;
        Narrow blocking;
        std::string request;
        unsigned short code;
    };
    // Code 16 covers both a text that is not JSON and valid JSON of the wrong shape, such as the
    // number 7 where fonts belong. Stopping answers 0 although this test has no transfer running.
    const std::vector<Row> rows = {
        {"start, not JSON", zlStartTransferProgramAsync, zlStartTransferProgramAsyncW,
            startTransferProgram, "transfer", 16},
        {"start, missing media", zlStartTransferProgramAsync, zlStartTransferProgramAsyncW,
            startTransferProgram, missingMedia, 2105},
        {"stop", zlStopProgramTransferAsync, zlStopProgramTransferAsyncW, stopProgramTransfer,
            R"({"sn":"EXPORTSN","programName":"p"})", 0},
        {"play log, not logged in", zlGetPlaylogPathAsync, zlGetPlaylogPathAsyncW, getPlaylogPath,
            R"({"sn":"EXPORTSN"})", 65350},
        {"fonts, not logged in", zlGetTerminalFontAsync, zlGetTerminalFontAsyncW, getTerminalFont,
            R"({"sn":"EXPORTSN"})", 65350},
        {"delete font, bad request", zlDeleteFontAsync, zlDeleteFontAsyncW, deleteFont,
            R"({"sn":"EXPORTSN","taskInfo":{"fonts":7}})", 16},
        {"update font, name leads out", zlUpdateFontAsync, zlUpdateFontAsyncW, updateFont, badFont,
            65317},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int form = 0; form < 3; ++form) {
            // A new recorder for each form starts its count at zero. The callbacks are plain
            // functions that cannot carry the recorder with them, so hostTarget() has to point at
            // it before the call.
            testsupport::CallbackRecorder host;
            hostTarget() = &host;
            if (form == 0)
                row.async(row.request.c_str(), recordingCallback);
            else if (form == 1)
                row.wide(row.request.c_str(), recordingCallbackW);
            else
                row.blocking(row.request.c_str(), recordingCallback);
            // There is no wait before this check: the answer must be there when the call returns,
            // in the Async forms too. Asserting the count first also keeps at(0) from being read
            // when nothing was recorded.
            ASSERT_EQ(host.count(), 1u) << form;
            EXPECT_EQ(host.at(0).code, row.code) << form << " " << host.at(0).text;
            // Keeps watching for 50 ms, because a second answer arriving late would escape the
            // count taken above.
            EXPECT_TRUE(host.staysAt(1, std::chrono::milliseconds(50)));
        }
    }
}

} // namespace
