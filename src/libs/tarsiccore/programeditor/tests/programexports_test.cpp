// The exported functions of the program editor and the migration with the SDK started under a
// temporary root: which names exist in which forms, and that every local row has answered when
// it returns, through the asynchronous, wide and blocking forms.

#include "exporttarsiccore.h"
#include "exporttarsiccoreasync.h"
#include "exporttarsiccoreasyncunicode.h"

#include "callbackrecorder.h"
#include "exportstest.h"
#include "tempdir.h"
#include "testfiles.h"

#include "coreexport.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testsupport::exported;

using testsupport::recordingCallback;
using testsupport::recordingCallbackW;

// Checks the exported C functions from the caller's side: one test looks names up in the library,
// the other calls the local rows one after another. All answers, narrow and wide, land in the one
// recorder m_host, so after the nth call the count must be n and the new answer sits at index n -
// 1. The count is asserted straight after each call with no waiting, so a late answer fails the
// test. The calls form a chain: the program created by the second one supplies the ID the later
// ones use, and the last one deletes it.
class ProgramExports : public testsupport::ExportsTest { };

TEST_F(ProgramExports, TheFormsOfEveryRowExist)
{
    struct Row {
        const char* name;
        bool present;
    };
    // A false row binds as much as a true one: it pins a form that must not be exported, so adding
    // such a function means changing its row here too.
    const std::vector<Row> rows = {
        {"zlAddTplAsync", true},
        {"zlAddTplAsyncW", true},
        {"addTpl", true},
        {"zlCreateProgramAsyncW", true},
        {"createProgram", true},
        {"deleteProgram", true},
        {"zlDeleteTplAsyncW", true},
        {"deleteTpl", true},
        {"zlEditTplAsyncW", true},
        {"editTpl", true},
        {"zlGetCustomerTplAsync", true},
        {"zlGetCustomerTplAsyncW", true},
        {"getCustomerTpl", false},
        {"zlGetFileMD5Async", true},
        {"zlGetFileMD5AsyncW", true},
        {"getFileMD5", false},
        {"zlGetProgramAsyncW", true},
        {"getProgram", true},
        {"zlMakeProgramAsyncW", true},
        {"makeProgram", true},
        {"zlSetAudioMedioProgramAsync", true},
        {"zlSetAudioMedioProgramAsyncW", false},
        {"zlSetAudioProgramAsync", false},
        {"setAudioMedioProgram", false},
        {"zlSetPageProgramAsync", true},
        {"zlSetPageProgramAsyncW", true},
        {"setPageParam", true},
        {"zlSetPageProgramsAsync", true},
        {"zlSetPageProgramsAsyncW", false},
        {"setPageParams", false},
        {"zlSetSystemTplInfoAsyncW", true},
        {"setSystemTplInfo", true},
        {"zlDataBaseMigrationAsync", true},
        {"zlDataBaseMigrationAsyncW", true},
        {"dataBaseMigration", false},
        {"zlAddPageAsync", false},
        {"moveMedia", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(exported(row.name) != nullptr, row.present) << row.name;
}

TEST_F(ProgramExports, LocalRowsAnswerBeforeReturning)
{
    // This leaves one built-in template with a single full-size window. The program below is
    // created with it as tplID 1, and it is why the template added later gets ID 2.
    zlSetSystemTplInfoAsync(
        R"({"data":[{"data":[{"width":1,"height":1,"left":0,"top":0,"zindex":0,"index":0}]}]})",
        recordingCallback);
    ASSERT_EQ(m_host.count(), 1u);
    EXPECT_EQ(m_host.at(0).text, "Success");

    zlCreateProgramAsync(
        R"({"name":"e","width":64,"height":32,"tplID":1,"winInfo":{"width":1,"height":1,"left":0,"top":0,"zindex":0,"index":0}})",
        recordingCallback);
    ASSERT_EQ(m_host.count(), 2u);
    const std::int64_t id
        = nlohmann::json::parse(m_host.at(1).text)["onSuccess"]["programID"].get<std::int64_t>();

    // The request text is narrow in the wide form as well; only the callback differs.
    zlAddTplAsyncW(R"({"data":[{"data":[]}]})", recordingCallbackW);
    ASSERT_EQ(m_host.count(), 3u);
    EXPECT_EQ(m_host.at(2).text, R"({"tplID":2})");

    // One entry is expected although two templates exist by now: the built-in one is not listed
    // among the customer templates.
    zlGetCustomerTplAsync("", recordingCallback);
    ASSERT_EQ(m_host.count(), 4u);
    EXPECT_EQ(nlohmann::json::parse(m_host.at(3).text)["templates"].size(), 1u);

    setPageParam(nlohmann::json {{"programID", id}, {"pageID", 1},
                     {"pageInfo", {{"id", 1}, {"widgetContainers", nlohmann::json::array()}}}}
                     .dump()
                     .c_str(),
        recordingCallback);
    ASSERT_EQ(m_host.count(), 5u);
    EXPECT_EQ(m_host.at(4).text, "Success");

    // An empty scene list is refused, yet the refusal is still one answer and moves the count on
    // like a success.
    zlSetPageProgramsAsync(
        nlohmann::json {{"programID", id}, {"sceneItems", nlohmann::json::array()}}.dump().c_str(),
        recordingCallback);
    ASSERT_EQ(m_host.count(), 6u);
    EXPECT_EQ(m_host.at(5).code, 65288);

    // The C function runs the static under its own name.
    zlSetAudioMedioProgramAsync(
        nlohmann::json {{"programID", id}, {"taskInfo", nlohmann::json::array()}}.dump().c_str(),
        recordingCallback);
    ASSERT_EQ(m_host.count(), 7u);
    EXPECT_EQ(m_host.at(6).text, "Success");
    // The log is read from disk next, so buffered lines have to be written out first.
    if (auto logger = SpdLogger::getSpdLog())
        logger->flush();
    // The logged name differs from the function called above, and the rows of the first test list
    // it as not exported.
    EXPECT_NE(testsupport::readWholeFile(sdkRoot() + "/log/tarsiccore.log")
                  .find("zlSetAudioProgramAsync"),
        std::string::npos);

    zlGetProgramAsyncW("", recordingCallbackW);
    ASSERT_EQ(m_host.count(), 8u);
    EXPECT_EQ(nlohmann::json::parse(m_host.at(7).text)["programList"][0]["width"], 64);

    zlDataBaseMigrationAsync(R"({"program":[],"templates":[]})", recordingCallback);
    ASSERT_EQ(m_host.count(), 9u);
    EXPECT_EQ(m_host.at(8).code, 65352);

    makeProgram("not json", recordingCallback);
    ASSERT_EQ(m_host.count(), 10u);
    EXPECT_EQ(m_host.at(9).code, 16);

    deleteProgram(nlohmann::json {{"programID", {id}}}.dump().c_str(), recordingCallback);
    ASSERT_EQ(m_host.count(), 11u);
    EXPECT_EQ(m_host.at(10).text, "Success");
}

} // namespace
