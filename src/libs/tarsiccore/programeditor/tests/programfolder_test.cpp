// The program folder a terminal plays, written from a fixture program with one widget of every
// kind the records know and real media files made here.

#include "programeditorfixture.h"

#include "programeditor/programfoldercleaner.h"
#include "programeditor/programfolderwriter.h"
#include "records/vocabulary/enumnames.h"
#include "testfiles.h"
#include "testhooks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <filesystem>
#include <map>
#include <set>

namespace {

using json = nlohmann::json;
using programtest::ProgramEditorFixture;

namespace fs = std::filesystem;

// Runs the editor's folder operations on real files and compares what lands on disk with what the
// store holds. Each test gets fresh media files in a temporary folder, stores a program through
// editor calls, and lets makeProgram write it to a folder named after its ID. The checks then read
// both sides, because makeProgram also changes stored records. Expected names, sizes and MD5s are
// worked out here from the bytes the media files were written with. The store is one instance
// shared by the tests, so they rely on the base SetUp to empty the program table first.
testsupport::SdkTestEnvironment& g_env = testsupport::SdkTestEnvironment::install("folder.log");

// The files under a folder (links not followed), relative names to contents.
std::map<std::string, std::string> treeOf(const std::string& root)
{
    // Keys are relative to the root, such as sub/inner.json, so two snapshots of the same folder
    // can be compared with a plain ==.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = testsupport::readWholeFile(e.path());
    return files;
}

std::string md5Of(const std::string& bytes)
{
    // Hashes the bytes in memory rather than a file, which gives the tests an expected value that
    // does not come from the editor. The result is lowercase hex, the form used in the media file
    // names.
    return QCryptographicHash::hash(
        QByteArray(bytes.data(), static_cast<int>(bytes.size())), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    // A failed assertion here leaves only this helper; the calling test is marked failed but runs
    // on. The file is closed when the QFile goes out of scope, so the bytes can be read back as
    // soon as the helper returns.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A 1x1 PNG, a 1x1 GIF, a two-frame 4x4 YUV4MPEG2 video and a 50 ms mono WAV tone.
std::string pngBytes()
{
    static const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00,
        0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08,
        0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41,
        0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89,
        0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed because the data contains zero bytes, and a string built from the
    // pointer alone would end at the first one.
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

std::string gifBytes()
{
    static const unsigned char gif[]
        = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
            0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return std::string(reinterpret_cast<const char*>(gif), sizeof gif);
}

std::string videoBytes()
{
    std::string video = "YUV4MPEG2 W4 H4 F25:1 Ip A1:1 C420jpeg\n";
    // A 4x4 frame in 4:2:0 has 16 luma bytes and two 2x2 chroma planes, 8 bytes together. With the
    // 6 bytes of its FRAME line each frame takes 30 bytes.
    for (char shade : {'\x20', '\xC0'})
        video += "FRAME\n" + std::string(16, shade) + std::string(8, '\x80');
    return video;
}

std::string wavBytes()
{
    const std::uint32_t samples = 400; // 50 ms at 8000 Hz, 8 bit
    // Least significant byte first, as RIFF wants it: 400 is 0x190 and becomes 90 01 00 00. The
    // braces build the string from four characters, so zero bytes are kept.
    auto le32 = [](std::uint32_t v) {
        return std::string {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples.
    std::string wav = "RIFF" + le32(36 + samples) + "WAVEfmt " + le32(16);
    // PCM with one channel, then the sample rate and the byte rate, which are equal because a
    // sample is one byte, then a block size of 1 and 8 bits per sample.
    wav += std::string {1, 0, 1, 0} + le32(8000) + le32(8000) + std::string {1, 0, 8, 0};
    wav += "data" + le32(samples);
    // A square wave with a period of 20 samples, which is 400 Hz at 8000 samples a second. 8-bit
    // WAV samples are unsigned around 0x80, so the two levels lie 64 above and below silence.
    for (std::uint32_t i = 0; i < samples; ++i)
        wav += static_cast<char>(i % 20 < 10 ? 0xC0 : 0x40);
    return wav;
}

class ProgramFolderTest : public ProgramEditorFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it empties the program table and restores the built-in
        // templates that newProgram relies on.
        ProgramEditorFixture::SetUp();
        m_media = m_dir.file("media");
        // Only the path is set; creating the output folder is left to makeProgram.
        m_out = m_dir.file("out");
        QDir().mkpath(QString::fromStdString(m_media));
        writeBytes(m_media + "/old.png", pngBytes());
        // Same picture with two more bytes, so its MD5 differs from that of old.png and its size
        // is larger by 2. moved.y4m differs from clip.y4m in the same way, by the 6 bytes of one
        // more FRAME line.
        writeBytes(m_media + "/new.png", pngBytes() + "v2");
        writeBytes(m_media + "/clip.y4m", videoBytes());
        writeBytes(m_media + "/moved.y4m", videoBytes() + "FRAME\n");
        writeBytes(m_media + "/anim.gif", gifBytes());
        writeBytes(m_media + "/tone.wav", wavBytes());
    }

    // A program whose first container holds one widget of every kind; media kinds name files.
    std::int64_t fixtureProgram()
    {
        const std::int64_t id = newProgram("fixture");
        json tasks = json::array();
        // The widgets are added in the order of this list, one per kind, so a kind added to the
        // list is covered without a change here.
        for (const std::string& type : ns::mediaTypeNames()) {
            json widget = widgetOf(type);
            widget["name"] = type;
            if (type == "PICTURE")
                widget["originalDataSource"] = m_media + "/old.png";
            else if (type == "VIDEO")
                widget["originalDataSource"] = m_media + "/clip.y4m";
            else if (type == "GIF")
                widget["originalDataSource"] = m_media + "/anim.gif";
            else if (type == "ARCH_TEXT")
                widget["originalDataSource"] = m_media + "/old.png"; // not a media kind
            tasks.push_back({{"widgetMediaType", type}, {"widget", widget}});
        }
        replyOf(&ProgramEditor::addWidget,
            json {{"programID", id}, {"pageID", 1}, {"widgetContainerID", 1}, {"taskInfo", tasks}}
                .dump());
        return id;
    }

    void expectSuccess(programtest::Operation op, const std::string& json)
    {
        const testsupport::RecordedAnswer answer = call(op, json);
        EXPECT_EQ(answer.code, 0) << answer.text;
        EXPECT_EQ(answer.text, "Success");
    }

    // Returns the answer unchecked, so that tests can also look at refusals. Without a second
    // argument no media path is changed.
    testsupport::RecordedAnswer make(std::int64_t id, const json& mediasPath = json::array())
    {
        return call(&ProgramEditor::makeProgram,
            json {{"outPutPath", m_out}, {"programID", id}, {"mediasPath", mediasPath}}.dump());
    }

    // Takes only the direct files of the folder; sub-folders are left out.
    std::set<std::string> folderFiles(std::int64_t id)
    {
        std::set<std::string> names;
        for (const QString& n : QDir(QString::fromStdString(folder(id))).entryList(QDir::Files))
            names.insert(n.toStdString());
        return names;
    }

    std::string folder(std::int64_t id) { return m_out + "/program" + std::to_string(id); }
    json fileJson(std::int64_t id, const std::string& name)
    {
        const std::string text = testsupport::readWholeFile(folder(id) + "/" + name);
        // Every JSON file of the folder has to end in a newline. The test for empty text comes
        // first because back() must not be called on an empty string.
        EXPECT_EQ(text.empty() ? '\0' : text.back(), '\n') << name;
        return json::parse(text);
    }

    testsupport::TempDir m_dir;
    std::string m_media;
    std::string m_out;
};

TEST_F(ProgramFolderTest, WritesExactlyTheProgramsFilesWithMediaNamedByContent)
{
    const std::int64_t id = fixtureProgram();
    expectSuccess(&ProgramEditor::setAudioMedioProgram,
        json {{"programID", id},
            {"taskInfo",
                {{{"audioFileName", "audio1.json"},
                    {"data",
                        {{"playPolicy", "ORDER"},
                            {"audioList", {{{"originalDataSource", m_media + "/tone.wav"}}}}}}}}}}
            .dump());
    // Two chained changes and one that changes nothing.
    const json changes = {{{"oldPath", m_media + "/old.png"}, {"newPath", m_media + "/mid.png"}},
        {{"oldPath", m_media + "/mid.png"}, {"newPath", m_media + "/new.png"}},
        {{"oldPath", m_media + "/anim.gif"}, {"newPath", m_media + "/anim.gif"}},
        {{"oldPath", m_media + "/clip.y4m"}, {"newPath", m_media + "/moved.y4m"}}};
    // The changes apply in order, each to the result of the one before: old.png becomes mid.png
    // and then new.png. mid.png is never created on disk, so only the end of the chain can supply
    // the content.
    const testsupport::RecordedAnswer answer = make(id, changes);
    ASSERT_EQ(answer.code, 0) << answer.text;
    EXPECT_EQ(answer.text, "Success");
    // A successful run stores the output folder.
    EXPECT_EQ(store().getString(TarsicFieldName::FILEPATH), m_out);

    const std::vector<std::string> order = {"play_solution1.json", "playlist1.json",
        "playSolutionRelation1.json", "schedule_constraint1.json", "planlist.json", "audio1.json"};
    ns::AudioList audio;
    ns::from_json(
        json::parse(store().getStringFromProgramID(id, TarsicFieldName::AUDIOLIST)), audio);
    // The list of names is compared with its order, the folder only as a set. The audio file comes
    // last, after the five files every program has.
    EXPECT_EQ(ProgramFolderWriter::programFiles(id, audio), order);
    EXPECT_EQ(folderFiles(id), std::set<std::string>(order.begin(), order.end()));

    // The three plan records are copied as stored.
    for (auto [file, field] : std::vector<std::pair<const char*, TarsicFieldName>> {
             {"play_solution1.json", TarsicFieldName::PLAYSOLUTION},
             {"playSolutionRelation1.json", TarsicFieldName::PLAYSOLUTIONRELATION},
             {"schedule_constraint1.json", TarsicFieldName::SCHEDULECONSTRAINT}})
        EXPECT_EQ(testsupport::readWholeFile(folder(id) + "/" + file),
            store().getStringFromProgramID(id, field) + "\n");

    // The play list: media widgets renamed by content, every other member as stored; the file
    // form has no functionStorage or isSupportSpecialEffects.
    const std::string pngName = md5Of(pngBytes() + "v2") + ".png";
    const std::string videoName = md5Of(videoBytes() + "FRAME\n") + ".y4m";
    const json stored = storedPlayList(id);
    const json file = fileJson(id, "playlist1.json");
    const json& storedWidgets
        = stored["sceneItems"][0]["page"]["widgetContainers"][0]["contents"]["widgets"];
    const json& fileWidgets
        = file["sceneItems"][0]["page"]["widgetContainers"][0]["contents"]["widgets"];
    // Guards the loop below, which pairs the widgets by index.
    ASSERT_EQ(fileWidgets.size(), ns::mediaTypeNames().size());
    for (std::size_t i = 0; i < fileWidgets.size(); ++i) {
        const json& w = fileWidgets[i];
        SCOPED_TRACE(w["type"].get<std::string>());
        EXPECT_FALSE(w.contains("functionStorage"));
        EXPECT_FALSE(w.contains("isSupportSpecialEffects"));
        // This walks the members present in the file, so it would not notice one that is missing
        // there; the two members known to be left out are checked just above.
        for (const auto& [key, value] : w.items())
            EXPECT_EQ(value, storedWidgets[i][key]) << key;
    }
    // Searches the stored widgets, not those of the file. The checks that use it therefore show
    // that makeProgram wrote the changed paths and names back to the store, while the loop above
    // ties the file to the same values.
    auto byType = [&](const char* type) -> const json& {
        for (const json& w : storedWidgets)
            if (w["type"] == type)
                return w;
        return storedWidgets[0];
    };
    EXPECT_EQ(byType("PICTURE")["originalDataSource"], m_media + "/new.png");
    EXPECT_EQ(byType("PICTURE")["dataSource"], pngName);
    EXPECT_EQ(byType("VIDEO")["dataSource"], videoName);
    EXPECT_EQ(byType("GIF")["dataSource"], ""); // old equal to new changes nothing
    EXPECT_EQ(byType("ARCH_TEXT")["originalDataSource"], m_media + "/old.png");
    EXPECT_EQ(byType("ARCH_TEXT")["dataSource"], "");
    // Every other member of the file equals the stored play list's.
    json fileCopy = file;
    json storedCopy = stored;
    // The widgets were compared one by one and differ by the two omitted members, so they are
    // taken out of both copies before the rest is compared whole.
    fileCopy["sceneItems"][0]["page"]["widgetContainers"][0]["contents"].erase("widgets");
    storedCopy["sceneItems"][0]["page"]["widgetContainers"][0]["contents"].erase("widgets");
    EXPECT_EQ(fileCopy, storedCopy);

    // The plan lists the media widgets, then the audio, and the play list by its stored MD5.
    const json plan = fileJson(id, "planlist.json");
    TarsicCommon common;
    // The MD5 is that of the stored text, not of playlist1.json, whose content differs because the
    // file form drops two widget members.
    EXPECT_EQ(plan["playlists"],
        json::parse(R"([{"fileName":"playlist1.json","md5":")"
            + common.getStringMD5(store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST))
            + R"("}])"));
    const std::string wavMd5 = md5Of(wavBytes());
    // The sizes are those of the files after the changes, hence the 2 and 6 extra bytes. The GIF
    // is listed with its real size although its name and MD5 are empty, since no change gave it a
    // new file. ARCH_TEXT is absent even though it names a picture.
    const json expected = {
        {{"type", "PICTURE"}, {"id", byType("PICTURE")["id"]}, {"size", pngBytes().size() + 2},
            {"fileName", pngName}, {"md5", md5Of(pngBytes() + "v2")}},
        {{"type", "VIDEO"}, {"id", byType("VIDEO")["id"]}, {"size", videoBytes().size() + 6},
            {"fileName", videoName}, {"md5", md5Of(videoBytes() + "FRAME\n")}},
        {{"type", "GIF"}, {"id", byType("GIF")["id"]}, {"size", gifBytes().size()},
            {"fileName", ""}, {"md5", ""}},
        {{"type", "AUDIO"}, {"id", 0}, {"size", wavBytes().size()}, {"fileName", wavMd5 + ".wav"},
            {"md5", wavMd5}},
    };
    EXPECT_EQ(plan["resources"], expected);
    const json storedPlan = json::parse(store().getStringFromProgramID(id, TarsicFieldName::PLAN));
    for (const char* key :
        {"playRelations", "playSolutions", "scheduleConstraints", "source", "id", "name"})
        EXPECT_EQ(plan[key], storedPlan[key]) << key;

    // The request named only the path; the file name and the content name were filled in. The
    // duration stays 0 although the tone lasts 50 ms, because it is taken from the request and not
    // measured.
    const json audioFile = fileJson(id, "audio1.json");
    EXPECT_EQ(audioFile["audioList"][0]["dataSource"], wavMd5 + ".wav");
    EXPECT_EQ(audioFile["audioList"][0]["name"], "tone.wav");
    EXPECT_EQ(audioFile["audioList"][0]["duration"], 0);

    // The MD5 the host asks for is the one that names the file.
    EXPECT_EQ(
        call(&ProgramEditor::getFileMD5, json {{"filePath", m_media + "/tone.wav"}}.dump()).text,
        wavMd5);
    // A file that cannot be read gives an empty text, still as exactly one answer.
    EXPECT_EQ(call(&ProgramEditor::getFileMD5, R"({"filePath":"/no/such/file"})").text, "");
}

TEST_F(ProgramFolderTest, DeleteProgramEmptiesItsOwnFolderOfPlainFilesAndNothingElse)
{
    // Program 1 wrote two audio files, then its list named only one of them: the other stays in
    // the folder from the first makeProgram.
    const std::int64_t id = newProgram("gone");
    // A second program in the same output folder, to show that deleting the first leaves it alone.
    const std::int64_t beside = newProgram("stays");
    auto audio = [&](const std::vector<std::string>& files) {
        json tasks = json::array();
        for (const std::string& f : files)
            tasks.push_back({{"audioFileName", f},
                {"data", {{"audioList", {{{"originalDataSource", m_media + "/tone.wav"}}}}}}});
        expectSuccess(&ProgramEditor::setAudioMedioProgram,
            json {{"programID", id}, {"taskInfo", tasks}}.dump());
    };
    audio({"audio1.json", "audio2.json"});
    ASSERT_EQ(make(id).code, 0);
    audio({"audio1.json"});
    ASSERT_EQ(make(id).code, 0);
    ASSERT_EQ(make(beside).code, 0);
    // Makes sure the leftover is really there: the second makeProgram does not clear out files the
    // list no longer names, so deleteProgram cannot go by the list alone.
    ASSERT_EQ(folderFiles(id).count("audio2.json"), 1u);
    // A file makeProgram did not write. It is expected to go too, since the rule is every plain
    // file directly in the folder, whatever its name.
    writeBytes(folder(id) + "/notes.txt", "mine");
    // Not plain files of the folder: a sub-folder, a link to a file outside, and the files
    // beside the folder.
    QDir().mkpath(QString::fromStdString(folder(id) + "/sub"));
    writeBytes(folder(id) + "/sub/inner.json", "{}");
    const std::string outside = m_dir.file("outside.json");
    writeBytes(outside, "outside");
    fs::create_symlink(outside, folder(id) + "/link.json");
    writeBytes(m_out + "/next.json", "beside");
    const std::map<std::string, std::string> besideBefore = treeOf(folder(beside));
    // Without this, two empty snapshots would compare equal and prove nothing.
    ASSERT_FALSE(besideBefore.empty());

    EXPECT_EQ(
        call(&ProgramEditor::deleteProgram, json {{"programID", {id}}}.dump()).text, "Success");
    std::set<std::string> plain;
    for (const auto& e : fs::directory_iterator(folder(id)))
        if (fs::is_regular_file(e.symlink_status()))
            plain.insert(e.path().filename().string());
    EXPECT_EQ(plain, std::set<std::string> {});
    EXPECT_TRUE(fs::is_symlink(folder(id) + "/link.json"));
    EXPECT_EQ(testsupport::readWholeFile(outside), "outside");
    EXPECT_EQ(testsupport::readWholeFile(folder(id) + "/sub/inner.json"), "{}");
    EXPECT_EQ(testsupport::readWholeFile(m_out + "/next.json"), "beside");
    EXPECT_EQ(treeOf(folder(beside)), besideBefore);
    // The stored record goes along with the files, while the neighbour keeps its own.
    EXPECT_TRUE(store().getStringFromProgramID(id, TarsicFieldName::PLAYLIST).empty());
    EXPECT_FALSE(store().getStringFromProgramID(beside, TarsicFieldName::PLAYLIST).empty());

    // A program folder that is itself a link is not followed.
    const std::string elsewhere = m_dir.file("elsewhere");
    fs::create_directories(elsewhere);
    // Bears a name makeProgram itself writes, so a deletion that followed the link would take it.
    writeBytes(elsewhere + "/planlist.json", "{}");
    fs::remove_all(folder(id));
    fs::create_directory_symlink(elsewhere, folder(id));
    // The program has already been deleted from the store, and deleting it again still answers
    // Success.
    EXPECT_EQ(
        call(&ProgramEditor::deleteProgram, json {{"programID", {id}}}.dump()).text, "Success");
    EXPECT_EQ(testsupport::readWholeFile(elsewhere + "/planlist.json"), "{}");
}

// deleteProgram works on the folder it opened: a folder replaced by a link while it runs is not
// followed, and an entry that cannot be read (gone before it is looked at) leaves the others to
// be removed all the same.
TEST_F(ProgramFolderTest, DeleteProgramKeepsToTheFolderItOpenedAndGoesPastUnreadableEntries)
{
    const std::string outside = m_dir.file("outside");
    fs::create_directories(outside);
    // planlist.json is also a name in the program folder, so a deletion that worked by path after
    // the swap would hit it here.
    for (const char* name : {"planlist.json", "plan.json", "mine.txt"})
        writeBytes(outside + "/" + name, name);
    const std::map<std::string, std::string> outsideBefore = treeOf(outside);
    const struct {
        const char* name;
        bool swapForLink; // else the first entry looked at is removed first
    } rows[] = {
        {"the folder is replaced by a link to another folder", true},
        {"an entry is gone before it is looked at", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int64_t id = newProgram("gone");
        ASSERT_EQ(make(id).code, 0);
        // Enough further entries that the work clearly has to go on after the disturbance at the
        // first one.
        for (int i = 0; i < 8; ++i)
            writeBytes(folder(id) + "/extra" + std::to_string(i) + ".json", "{}");
        writeBytes(m_out + "/next.json", "beside");
        const std::string moved = folder(id) + ".moved";
        int entries = 0;
        // The hook acts on the first entry only but counts them all.
        testhooks::setFolderEntryHook([&](const std::string& name) {
            if (entries++ != 0)
                return;
            if (row.swapForLink) {
                // The real folder lives on under its new name while the old path now leads
                // outside, so the two ways of reaching it, by open folder and by path, give
                // different results.
                fs::rename(folder(id), moved);
                fs::create_directory_symlink(outside, folder(id));
            } else {
                // Removes the very entry just announced, so that looking at it must fail.
                fs::remove(folder(id) + "/" + name);
            }
        });
        const std::string text
            = call(&ProgramEditor::deleteProgram, json {{"programID", {id}}}.dump()).text;
        // The hook refers to variables of this loop pass, so it must be gone before they are.
        testhooks::setFolderEntryHook(nullptr);
        EXPECT_EQ(text, "Success");
        // More than the eight extra files were visited, so the run did not stop at the first
        // entry.
        EXPECT_GT(entries, 8);
        EXPECT_EQ(treeOf(outside), outsideBefore);
        EXPECT_EQ(testsupport::readWholeFile(m_out + "/next.json"), "beside");
        // Every plain file of the program's own folder went.
        const std::string own = row.swapForLink ? moved : folder(id);
        EXPECT_EQ(treeOf(own), (std::map<std::string, std::string> {}));
        // Clears up for the next row. remove takes away the link itself and not the folder it
        // points to, and remove_all does nothing for a path that does not exist.
        fs::remove(folder(id));
        fs::remove_all(folder(id));
        fs::remove_all(moved);
    }
}

TEST_F(ProgramFolderTest, FileFailuresAndRefusedPaths)
{
    const std::int64_t id = fixtureProgram();
    // Without background audio: five files.
    EXPECT_EQ(make(id).code, 0);
    EXPECT_EQ(folderFiles(id).size(), 5u);

    // An audio list without tasks fails after the five files.
    store().setStringWithProgramID(
        id, TarsicFieldName::AUDIOLIST, R"({"programID":1,"taskInfo":[]})");
    // The five files are written before the audio list is looked at, so this failure does not mean
    // an untouched folder.
    EXPECT_EQ(make(id).code, 65338);
    // A task name that leaves the folder is never written.
    store().setStringWithProgramID(id, TarsicFieldName::AUDIOLIST,
        R"({"programID":1,"taskInfo":[{"audioFileName":"../escape.json","data":{}}]})");
    // The record is put straight into the store because setAudioMedioProgram refuses such a name.
    // The writer therefore has to check names itself.
    EXPECT_EQ(make(id).code, 65338);
    // Seen from the program's folder, ../escape.json would be a file directly in the output
    // folder, which is why that path is checked.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_out + "/escape.json")));

    // An empty output folder is refused before anything is stored or written.
    store().setString(TarsicFieldName::FILEPATH, m_out);
    const testsupport::RecordedAnswer root
        = call(&ProgramEditor::makeProgram, R"({"outPutPath":"","programID":1})");
    EXPECT_EQ(root.code, 65314);
    // The path was set to a known value before the call, so storing the empty one would show here.
    EXPECT_EQ(store().getString(TarsicFieldName::FILEPATH), m_out);
    // A folder that cannot be made.
    writeBytes(m_dir.file("plain"), "x");
    // The output path is an ordinary file, so no program folder can be created beneath it.
    EXPECT_EQ(call(&ProgramEditor::makeProgram,
                  json {{"outPutPath", m_dir.file("plain")}, {"programID", id}}.dump())
                  .code,
        65328);
    // A program that is not stored: the JSON reader's error through the guard, before anything
    // is stored, made or written.
    const std::string pathBefore = store().getString(TarsicFieldName::FILEPATH);
    EXPECT_EQ(
        call(&ProgramEditor::makeProgram, json {{"outPutPath", m_out}, {"programID", 9}}.dump())
            .code,
        16);
    // Not even an empty folder may be left behind for the unknown program.
    EXPECT_FALSE(fs::exists(folder(9)));
    EXPECT_EQ(store().getString(TarsicFieldName::FILEPATH), pathBefore);
}

TEST_F(ProgramFolderTest, AudioListsAreNormalisedOrRefusedWhole)
{
    const std::int64_t id = newProgram();
    const std::string wav = m_media + "/tone.wav";
    // The first list mixes an entry that has a duration with one that has none. The second has a
    // path that cannot be read here and an ID that does not match its position.
    json request = json::parse(R"({"taskInfo":[
        {"audioFileName":"a.json","data":{"audioList":[{"duration":7},{}]}},
        {"audioFileName":"b.json","data":{"audioList":[{"originalDataSource":"C:\\media\\a.mp3","id":9}]}}]})");
    request["programID"] = id;
    request["taskInfo"][0]["data"]["audioList"][0]["originalDataSource"] = wav;
    request["taskInfo"][0]["data"]["audioList"][1]["originalDataSource"] = wav;
    expectSuccess(&ProgramEditor::setAudioMedioProgram, request.dump());
    // Kept as the reference for the refused requests further down.
    const json stored = json::parse(store().getStringFromProgramID(id, TarsicFieldName::AUDIOLIST));
    const json& first = stored["taskInfo"][0]["data"]["audioList"];
    // id and mid follow the position within each list: 0 and 1 here, and the 9 sent in the second
    // list becomes 0.
    EXPECT_EQ(first[0]["id"], 0);
    EXPECT_EQ(first[1]["mid"], 1);
    EXPECT_EQ(first[0]["duration"], 7);
    EXPECT_EQ(first[1]["duration"], 0);
    EXPECT_EQ(first[1]["dataSource"], md5Of(wavBytes()) + ".wav");
    const json& second = stored["taskInfo"][1]["data"]["audioList"][0];
    EXPECT_EQ(second["id"], 0);
    // The name is what follows the last backslash, so Windows paths are split on other platforms
    // too.
    EXPECT_EQ(second["name"], "a.mp3");
    EXPECT_EQ(second["dataSource"], ".mp3"); // a file that cannot be read has no MD5
    EXPECT_EQ(second["originalDataSource"], "C:\\media\\a.mp3");

    struct Case {
        const char* name;
        json request;
        unsigned short code;
    };
    // Two different faults share the code 65285, so the case name in the trace is what tells them
    // apart.
    const std::vector<Case> cases = {
        {"no play list", {{"programID", 42}, {"taskInfo", json::array()}}, 65285},
        {"no file name", {{"programID", id}, {"taskInfo", {{{"data", json::object()}}}}}, 65284},
        {"name leaves the folder",
            {{"programID", id}, {"taskInfo", {{{"audioFileName", "../x.json"}}}}}, 65314},
        {"entry without a path",
            {{"programID", id},
                {"taskInfo",
                    {{{"audioFileName", "c.json"}, {"data", {{"audioList", {json::object()}}}}}}}},
            65285},
        {"not JSON", "{", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case holds a bare string instead of an object. dump() would put quotes around
        // it and so make it valid JSON, therefore its text is taken as it is.
        const std::string text
            = c.request.is_string() ? c.request.get<std::string>() : c.request.dump();
        EXPECT_EQ(call(&ProgramEditor::setAudioMedioProgram, text).code, c.code);
        // A refused request must leave the list stored earlier whole, with none of its own tasks
        // taken over.
        EXPECT_EQ(
            json::parse(store().getStringFromProgramID(id, TarsicFieldName::AUDIOLIST)), stored);
    }
}

} // namespace
