// The program folder written by a host process whose files may grow only up to a size
// (RLIMIT_FSIZE, SIGXFSZ ignored as such a host must): the play list file does not fit. The
// writing ends with one clear answer, no file of the folder is a part of its new content (each
// is whole, old or new, or absent), the stored program is kept, and once there is room again the
// next writing gives the whole folder. Each case runs in a child: the limit is per process.

#include "programeditorfixture.h"

#include "childrun.h"
#include "layouttemplates/layouttemplates.h"
#include "programeditor/programfolderwriter.h"
#include "tempdir.h"
#include "testfiles.h"

#include <QDir>

#include <sys/resource.h>

#include <csignal>
#include <map>

namespace {

using json = nlohmann::json;
using testsupport::CallbackRecorder;

// A file's name -> content, for every file of the folder.
std::map<std::string, std::string> folderContent(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : testsupport::filesIn(folder))
        files[name] = testsupport::readWholeFile(folder + "/" + name);
    return files;
}

// Runs one operation of the editor; its one answer.
testsupport::RecordedAnswer call(
    ProgramEditor& editor, programtest::Operation op, const std::string& request)
{
    CallbackRecorder rec;
    (editor.*op)(request, rec.callback());
    EXPECT_EQ(rec.count(), 1u) << request.substr(0, 200);
    return rec.count() ? rec.at(0) : testsupport::RecordedAnswer {9999, "", {}, "", {}};
}

void addWidgets(
    ProgramEditor& editor, std::int64_t id, const std::string& media, int widgets, char letter)
{
    json tasks = json::array();
    for (int i = 0; i < widgets; ++i) {
        ns::Widget widget;
        widget.type = i < 2 ? "PICTURE" : "ARCH_TEXT";
        json j;
        ns::to_json(j, widget);
        j["name"] = std::string(4000, letter) + std::to_string(i);
        if (i < 2)
            j["originalDataSource"] = media + "/picture" + std::to_string(i) + ".png";
        tasks.push_back({{"widgetMediaType", widget.type}, {"widget", j}});
    }
    const testsupport::RecordedAnswer added = call(editor, &ProgramEditor::addWidget,
        json {{"programID", id}, {"pageID", 1}, {"widgetContainerID", 1}, {"taskInfo", tasks}}
            .dump());
    EXPECT_EQ(added.code, 0) << added.text;
}

// A program whose play list file is far larger than the limit: text widgets with long names
// and two pictures (whose digests the store keeps).
std::int64_t largeProgram(ProgramEditor& editor, const std::string& media, int widgets)
{
    const testsupport::RecordedAnswer created = call(editor, &ProgramEditor::createProgram,
        json {{"name", "large"}, {"width", 1920}, {"height", 1080}, {"tplID", 2},
            {"winInfo",
                {{"width", 0.5}, {"height", 1}, {"left", 0.25}, {"top", 0}, {"zindex", 2},
                    {"index", 0}}}}
            .dump());
    EXPECT_EQ(created.code, 0) << created.text;
    const std::int64_t id = json::parse(created.text)["onSuccess"]["programID"].get<std::int64_t>();
    addWidgets(editor, id, media, widgets, 'a');
    return id;
}

struct FolderCase {
    const char* name;
    bool olderFolder; // a folder written before the limit, from an earlier state of the program
};

TEST(ProgramFolderFileSizeLimit, AFullDiskLeavesNoPartialFileAndKeepsTheStoredProgram)
{
    for (const FolderCase& c :
        {FolderCase {"a first folder", false}, FolderCase {"over an older folder", true}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string media = dir.file("media");
        const std::string out = dir.file("out");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(media)));
        for (int i = 0; i < 2; ++i)
            testsupport::writeRandomFile(media + "/picture" + std::to_string(i) + ".png", 3000, i);

        const testsupport::ChildResult child = testsupport::runChild([&] {
            SpdLogger::init(dir.file("child.log"), 10, 2, LogLevel::Warn, nullptr, false);
            DataManager& store = DataManager::getInstance();
            ASSERT_TRUE(store.init(dir.path() + "/", "tarsiccore.db"));
            LayoutTemplates::setSystemTplInfo(store, LayoutTemplates::defaultDocument());
            LayoutTemplates::adaptSystemTpl(store);
            programtest::NoTerminal requester;
            FtpClient ftp;
            ProgramEditor editor(requester, store, ftp);
            const std::int64_t id = largeProgram(editor, media, 100);
            const std::string make = json {{"outPutPath", out}, {"programID", id},
                {"mediasPath",
                    json::array()}}.dump();
            const std::string folder = ProgramFolderWriter::programFolder(out, id);
            std::map<std::string, std::string> older;
            if (c.olderFolder) {
                ASSERT_EQ(call(editor, &ProgramEditor::makeProgram, make).code, 0);
                older = folderContent(folder);
                // The program changes, so its new files differ from the older ones.
                addWidgets(editor, id, media, 20, 'b');
            }
            const std::string storedPlayList
                = store.getStringFromProgramID(id, TarsicFieldName::PLAYLIST);
            ASSERT_GT(storedPlayList.size(), 300u * 1024);

            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            const rlimit original = limit;
            limit.rlim_cur = 128 * 1024;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            const testsupport::RecordedAnswer full
                = call(editor, &ProgramEditor::makeProgram, make);
            EXPECT_EQ(full.code, ERR_CREATE_JSONFILE_FAILED) << full.text;
            EXPECT_FALSE(full.text.empty());
            const std::map<std::string, std::string> written = folderContent(folder);
            EXPECT_EQ(store.getStringFromProgramID(id, TarsicFieldName::PLAYLIST), storedPlayList)
                << "the stored program changed";

            // Room again: the whole folder, and every file written under the limit was either
            // left as it was or is whole.
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
            const testsupport::RecordedAnswer room
                = call(editor, &ProgramEditor::makeProgram, make);
            EXPECT_EQ(room.code, 0) << room.text;
            const std::map<std::string, std::string> whole = folderContent(folder);
            ns::AudioList noAudio;
            const std::vector<std::string> names = ProgramFolderWriter::programFiles(id, noAudio);
            EXPECT_EQ(whole.size(), names.size());
            for (const std::string& name : names) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(whole.count(name));
                EXPECT_FALSE(json::parse(whole.at(name), nullptr, false).is_discarded());
            }
            EXPECT_GT(whole.at(names[1]).size(), 128u * 1024);
            for (const auto& [name, content] : written) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(whole.count(name)) << "a file the folder does not hold";
                const bool asBefore = older.count(name) && older.at(name) == content;
                EXPECT_TRUE(asBefore || content == whole.at(name))
                    << "a part of " << content.size() << " bytes";
            }
            EXPECT_FALSE(written.count(names[1]) && written.at(names[1]) == whole.at(names[1]))
                << "the play list did not meet the limit";

            // What was stored is still there in the store file.
            store.close();
            ASSERT_TRUE(store.init(dir.path() + "/", "tarsiccore.db"));
            EXPECT_EQ(store.getStringFromProgramID(id, TarsicFieldName::PLAYLIST), storedPlayList);
            const testsupport::RecordedAnswer listed = call(editor, &ProgramEditor::getProgram, "");
            EXPECT_NE(listed.text.find("\"large\""), std::string::npos) << listed.text;
            store.close();
        });
        EXPECT_TRUE(child.exited) << "the child died of signal " << child.signal;
        EXPECT_EQ(child.exitCode, 0);
    }
}

} // namespace
