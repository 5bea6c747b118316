// Two host threads at work on one program: what one was told is stored is never undone by the
// other. A page edit beside a running build of the program's folder (which stores the play list
// with its media names) is never lost, and an edit beside a deletion never brings the deleted
// program back.

#include "programeditorfixture.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using json = nlohmann::json;
using programtest::ProgramEditorFixture;

testsupport::SdkTestEnvironment& g_env
    = testsupport::SdkTestEnvironment::install("programconcurrency.log");

class ProgramConcurrency : public ProgramEditorFixture {
protected:
    // A page with many widgets, so that a build's read and write of the play list lie far
    // enough apart for an edit to fall between them.
    std::string setPage(std::int64_t id, const std::string& name, int widgets = 0)
    {
        json list = json::array();
        for (int i = 1; i <= widgets; ++i)
            list.push_back({{"id", i}, {"type", "TEXT"}, {"duration", 5000},
                {"name", "widget" + std::to_string(i)}});
        const json page = {{"id", 1}, {"name", name},
            {"widgetContainers",
                {{{"id", 1}, {"layout", {{"x", "0"}, {"y", "0"}, {"width", "1"}, {"height", "1"}}},
                    {"contents", {{"widgets", list}}}}}}};
        return json {{"programID", id}, {"pageID", 1}, {"pageInfo", page}}.dump();
    }

    // The stored page's name, "" when the program has none.
    std::string storedPageName(std::int64_t id)
    {
        const std::string text = store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST);
        if (text.empty())
            return std::string();
        return json::parse(text)["sceneItems"][0]["page"]["name"].get<std::string>();
    }
};

TEST_F(ProgramConcurrency, AnEditBesideABuildIsNeverLost)
{
    const std::int64_t id = newProgram();
    testsupport::TempDir output;
    const std::string make = json {{"outPutPath", output.path()}, {"programID", id}}.dump();
    std::atomic<bool> editing {true};
    std::atomic<int> builds {0};
    std::thread builder([&] {
        while (editing) {
            testsupport::CallbackRecorder recorder;
            m_editor.makeProgram(make, recorder.callback());
            EXPECT_EQ(recorder.count(), 1u);
            ++builds;
        }
    });
    int confirmed = 0;
    int older = 0;
    for (int round = 1; round <= 100; ++round) {
        const std::string name = "edit" + std::to_string(round);
        testsupport::CallbackRecorder recorder;
        m_editor.setPageParam(setPage(id, name, 200), recorder.callback());
        ASSERT_EQ(recorder.count(), 1u);
        if (recorder.at(0).code != 0)
            continue;
        ++confirmed;
        if (storedPageName(id) != name)
            ++older;
    }
    editing = false;
    builder.join();
    EXPECT_GT(builds.load(), 0);
    EXPECT_EQ(confirmed, 100);
    EXPECT_EQ(older, 0) << "edits answered 0 that read back older";
    EXPECT_EQ(storedPageName(id), "edit100");
}

TEST_F(ProgramConcurrency, AnEditBesideADeletionNeverBringsTheProgramBack)
{
    int deleted = 0;
    int back = 0;
    for (int round = 0; round < 300; ++round) {
        const std::int64_t id = newProgram("round" + std::to_string(round));
        std::atomic<int> edits {0};
        std::atomic<bool> stop {false};
        std::thread editor([&] {
            for (int n = 0; !stop; ++n) {
                testsupport::CallbackRecorder recorder;
                m_editor.setPageParam(setPage(id, "e" + std::to_string(n)), recorder.callback());
                EXPECT_EQ(recorder.count(), 1u);
                // Before the deletion 0, after it the answer for a missing program.
                const unsigned short code = recorder.count() ? recorder.at(0).code : 0;
                EXPECT_TRUE(code == 0 || code == ERR_CALLBACK_IS_NULL) << code;
                ++edits;
            }
        });
        while (edits.load() < 1)
            std::this_thread::yield();
        const auto answer = call(&ProgramEditor::deleteProgram, json {{"programID", {id}}}.dump());
        const int atDeletion = edits.load();
        // The editor goes on until it has tried again after the deletion.
        while (edits.load() < atDeletion + 2)
            std::this_thread::yield();
        stop = true;
        editor.join();
        if (answer.code != 0)
            continue;
        ++deleted;
        if (!store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST).empty()
            || !store().getStringFromProgramID(id, TarsicFieldName::width).empty())
            ++back;
    }
    EXPECT_EQ(deleted, 300);
    EXPECT_EQ(back, 0) << "programs deleted with 0 that came back";
}

} // namespace
