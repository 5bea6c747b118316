#pragma once

// A program editor over the real store file of the test program, and a way to call its
// operations that checks the one-answer rule.

#include "callbackrecorder.h"
#include "sdktestenvironment.h"

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "programeditor/programeditor.h"
#include "requester/itarsicrequester.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace programtest {

// The program editor never reaches a terminal.
class NoTerminal : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback) override
    {
        ADD_FAILURE() << "the program editor sent a terminal command";
    }
};

using Operation = void (ProgramEditor::*)(const std::string&, ResultCallback);

class ProgramEditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from an empty program table and the built-in templates.
        for (std::int64_t id = store().getMaxProgramID(); id > 0; --id)
            store().deleteDataFromProgramID(id);
        store().setString(TarsicFieldName::FILEPATH, "");
        LayoutTemplates::setSystemTplInfo(store(), LayoutTemplates::defaultDocument());
        LayoutTemplates::adaptSystemTpl(store());
    }

    static DataManager& store() { return DataManager::getInstance(); }

    // Calls the operation and returns its one answer (the test fails on any other count).
    testsupport::RecordedAnswer call(Operation op, const std::string& json)
    {
        testsupport::CallbackRecorder recorder;
        (m_editor.*op)(json, recorder.callback());
        EXPECT_EQ(recorder.count(), 1u) << json;
        return recorder.count() ? recorder.at(0)
                                : testsupport::RecordedAnswer {9999, "", {}, "", {}};
    }

    nlohmann::json replyOf(Operation op, const std::string& json)
    {
        const testsupport::RecordedAnswer answer = call(op, json);
        EXPECT_EQ(answer.code, 0) << answer.text;
        return nlohmann::json::parse(answer.text);
    }

    // A new program with the two-column template (tplID 2); its ID.
    std::int64_t newProgram(const std::string& name = "p", int tplID = 2)
    {
        const nlohmann::json reply = replyOf(&ProgramEditor::createProgram,
            nlohmann::json {{"name", name}, {"width", 1920}, {"height", 1080}, {"tplID", tplID},
                {"winInfo",
                    {{"width", 0.5}, {"height", 1}, {"left", 0.25}, {"top", 0}, {"zindex", 2},
                        {"index", 0}}}}
                .dump());
        return reply["onSuccess"]["programID"].get<std::int64_t>();
    }

    nlohmann::json storedPlayList(std::int64_t id)
    {
        return nlohmann::json::parse(store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST));
    }

    // A widget of the given kind as a host sends it: the default widget of that kind, with the
    // metadata its kind carries.
    static nlohmann::json widgetOf(const std::string& type)
    {
        ns::Widget widget;
        widget.type = type;
        nlohmann::json j;
        ns::to_json(j, widget);
        return j;
    }

    NoTerminal m_requester;
    FtpClient m_ftp;
    ProgramEditor m_editor {m_requester, store(), m_ftp};
};

} // namespace programtest
