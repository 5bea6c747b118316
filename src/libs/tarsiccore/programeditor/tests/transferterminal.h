#pragma once

// What the program transfer tests need of a terminal and a host: the terminal's reply to the
// folder query (30/3/9) and a program folder made by the editor, as a host sends it.

#include "callbackrecorder.h"
#include "programeditor/programeditor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace transfertest {

// A storage card with room to spare, holding the media folder.
inline nlohmann::json sdCard()
{
    return nlohmann::json::array(
        {{{"type", "sd"}, {"directoryUrl", "sdcard/media"}, {"totalSize", 1LL << 34},
            {"availableSize", 1LL << 33}, {"criticalSize", 0}, {"reserveSize", 0}}});
}

// The terminal's answer to the folder query: transfer allowed, media into media, the program
// into /sdcard/program/p1.
inline std::string folders(
    const nlohmann::json& directories = sdCard(), const std::string& media = "sdcard/media")
{
    return nlohmann::json {{"canTranster", true}, {"uploadMediaUrl", media},
        {"appliedInfos",
            {{"name", "p"}, {"identifier", "x"}, {"uploadUrl", "/sdcard/program/p1"},
                {"statusCode", 0}, {"source", 0}}},
        {"directoryInfos", directories}}
        .dump();
}

// Creates a program of one window and writes its folder under out; its ID, or -1 (with a
// failure of the test) when the editor refused.
inline std::int64_t makeProgramFolder(ProgramEditor& editor, const std::string& out)
{
    testsupport::CallbackRecorder created;
    editor.createProgram(
        nlohmann::json {{"name", "p"}, {"width", 1920}, {"height", 1080}, {"tplID", 0},
            {"winInfo",
                {{"width", 1}, {"height", 1}, {"left", 0}, {"top", 0}, {"zindex", 1},
                    {"index", 0}}}}
            .dump(),
        created.callback());
    if (created.count() != 1u || created.at(0).code != 0) {
        ADD_FAILURE() << "the program was not created";
        return -1;
    }
    const std::int64_t id
        = nlohmann::json::parse(created.at(0).text)["onSuccess"]["programID"].get<std::int64_t>();
    testsupport::CallbackRecorder made;
    editor.makeProgram(nlohmann::json {{"outPutPath", out}, {"programID", id},
                           {"mediasPath", nlohmann::json::array()}}
                           .dump(),
        made.callback());
    EXPECT_EQ(made.count(), 1u);
    if (made.count() == 1u) {
        EXPECT_EQ(made.at(0).code, 0) << made.at(0).text;
    }
    return id;
}

} // namespace transfertest
