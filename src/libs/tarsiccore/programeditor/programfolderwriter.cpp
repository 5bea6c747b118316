#include "programeditor/programfolderwriter.h"

#include "programeditor/programtexts.h"
#include "records/programtransfer/programtransferrecords.h"
#include "recordtext/recordtext.h"
#include "spdlogger/spdlogger.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

bool isMediaWidget(const ns::Widget& widget)
{
    return widget.type == "PICTURE" || widget.type == "VIDEO" || widget.type == "GIF";
}

// Every widget of every container of every page, in play-list order (the pages' own widgets
// and widget groups carry no media of the program folder).
template <class Visit> void forEachContainerWidget(ns::Playlist& playlist, Visit visit)
{
    for (ns::SceneItems& item : playlist.sceneItems)
        for (ns::WidgetContainers& container : item.page.widgetContainers)
            for (ns::Widget& widget : container.contents.widgets)
                visit(widget);
}

// The media path changes of a request, applied in list order: an entry applies to a path equal
// to its old path (and different from its new one), and later entries see the changed path.
// Indexed by old path so that a long list is not walked once per widget.
class PathChanges {
public:
    explicit PathChanges(const std::vector<ns::MediasPath>& changes)
        : m_changes(changes)
    {
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (changes[i].oldPath != changes[i].newPath)
                m_byOldPath[changes[i].oldPath].push_back(i);
    }

    // The path after every change that applies; false when none does.
    bool apply(std::string& path) const
    {
        bool changed = false;
        std::size_t next = 0;
        for (;;) {
            const auto it = m_byOldPath.find(path);
            if (it == m_byOldPath.end())
                return changed;
            const auto at = std::lower_bound(it->second.begin(), it->second.end(), next);
            if (at == it->second.end())
                return changed;
            path = m_changes[*at].newPath;
            next = *at + 1;
            changed = true;
        }
    }

private:
    const std::vector<ns::MediasPath>& m_changes;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byOldPath;
};

// The media names of the paths the changes give the play list's media widgets, by path.
std::map<std::string, std::string> nameMedia(
    ProgramStore& programs, std::int64_t id, const PathChanges& changes, MediaNamer& names)
{
    // Hashing a file takes long and may store its digest: done before the change, from the
    // play list as read now. The change checks that nothing it meets is left unnamed.
    std::map<std::string, std::string> named;
    ns::Playlist seen = programs.playList(id);
    forEachContainerWidget(seen, [&](ns::Widget& widget) {
        std::string path = widget.originalDataSource;
        if (isMediaWidget(widget) && changes.apply(path))
            named.emplace(path, names.mediaName(path));
    });
    return named;
}

OperationReply leavesFolder(const std::string& name)
{
    TLOG_ERROR("ProgramEditor:: audioFileName {} would leave the program folder", name);
    return OperationReply::failure(
        ERR_PATH_NOT_EXIST, "audioFileName must be a file name inside the program folder");
}

} // namespace

ProgramFolderWriter::ProgramFolderWriter(ProgramStore& programs)
    : m_programs(programs)
{
}

bool ProgramFolderWriter::isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string ProgramFolderWriter::programFolder(const std::string& outPutPath, std::int64_t id)
{
    return outPutPath + programtext::separator + programtext::folderPrefix + std::to_string(id);
}

std::vector<std::string> ProgramFolderWriter::programFiles(
    std::int64_t id, const ns::AudioList& audio)
{
    std::vector<std::string> files {
        programtext::fileName(programtext::playSolutionBase, id),
        programtext::fileName(programtext::playlistBase, id),
        programtext::fileName(programtext::relationBase, id),
        programtext::fileName(programtext::constraintBase, id),
        programtext::planFileName(),
    };
    for (const ns::AudioListSingelMedia& task : audio.taskInfo)
        if (isPlainFileName(task.audioFileName))
            files.push_back(task.audioFileName);
    return files;
}

std::string ProgramFolderWriter::planText(std::int64_t id, ns::PlanFileInfo plan,
    const std::string& playlistText, const ns::AudioList& audio, MediaNamer& names)
{
    TarsicCommon& common = m_programs.common();
    ns::Playlist playlist;
    jsonToStruct(playlistText, playlist);
    forEachContainerWidget(playlist, [&](const ns::Widget& widget) {
        if (!isMediaWidget(widget))
            return;
        ns::ResourceFileInfo resource;
        resource.type = widget.type;
        resource.id = widget.id;
        resource.size = static_cast<std::int32_t>(names.size(widget.originalDataSource));
        resource.fileName = widget.dataSource;
        resource.md5 = common.throughNameGetMD5(widget.dataSource);
        plan.resources.push_back(std::move(resource));
    });
    for (const ns::AudioListSingelMedia& task : audio.taskInfo) {
        for (const ns::AudioListArray& entry : task.data.audioList) {
            ns::ResourceFileInfo resource;
            resource.type = "AUDIO";
            // Audio entries are numbered within their task.
            resource.id = entry.id;
            resource.size = static_cast<std::int32_t>(names.size(entry.originalDataSource));
            resource.fileName = entry.dataSource;
            resource.md5 = common.throughNameGetMD5(entry.dataSource);
            plan.resources.push_back(std::move(resource));
        }
    }
    ns::SolutionFileInfo playlistFile;
    playlistFile.fileName = programtext::fileName(programtext::playlistBase, id);
    playlistFile.md5 = common.getStringMD5(playlistText);
    plan.playlists.push_back(std::move(playlistFile));
    return structToJson(plan);
}

bool ProgramFolderWriter::writeAudioFiles(const std::string& folder, const ns::AudioList& audio)
{
    if (audio.taskInfo.empty())
        return false;
    for (const ns::AudioListSingelMedia& task : audio.taskInfo) {
        if (!isPlainFileName(task.audioFileName)) {
            TLOG_ERROR("ProgramEditor::makeProgram audio file name {} refused", task.audioFileName);
            return false;
        }
        if (!m_programs.common().writeJsonFile(
                folder + programtext::separator + task.audioFileName, structToJson(task.data)))
            return false;
    }
    return true;
}

OperationReply ProgramFolderWriter::makeProgram(const std::string& json)
{
    TLOG_INFO("EditProgram::makeProgram start makeProgram");
    ns::MakeProgram request;
    jsonToStruct(json, request);
    if (request.outPutPath.empty()) {
        // The program folder would be made at the file-system root.
        TLOG_ERROR("ProgramEditor::makeProgram outPutPath is empty");
        return OperationReply::failure(ERR_PATH_NOT_EXIST, "outPutPath is empty");
    }
    IDataManager& store = m_programs.store();
    TarsicCommon& common = m_programs.common();
    const std::int64_t id = request.programID;
    const auto programLock = ProgramStore::lockProgram(id);
    const PathChanges changes(request.mediasPath);
    MediaNamer names(common);
    const std::string folder = programFolder(request.outPutPath, id);
    const std::vector<std::string> files = programFiles(id, ns::AudioList {});
    auto path = [&](std::size_t i) { return folder + programtext::separator + files[i]; };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::map<std::string, std::string> named = nameMedia(m_programs, id, changes, names);
        bool unnamed = false;
        bool folderMade = false;
        bool written = true;
        // The output folder, the play list's media update and the files are one change: every
        // file is of one version of the program, and a deletion of the program in any process
        // comes wholly before (then nothing is made) or after (it finds the folder).
        const IDataManager::StoreResult result = store.change("makeProgram", [&](StoreChange& c) {
            const std::string playlistStored = c.program(id, TarsicFieldName::PLAYLIST);
            const std::string storedPlan = c.program(id, TarsicFieldName::PLAN);
            const std::string audioText = c.program(id, TarsicFieldName::AUDIOLIST);
            // A program that is not stored (or not readable) throws here, before anything is
            // stored, made or written.
            ns::Playlist playlist;
            jsonToStruct(playlistStored, playlist);
            ns::PlanFileInfo plan;
            jsonToStruct(storedPlan, plan);
            ns::AudioList audio;
            if (!audioText.empty())
                jsonToStruct(audioText, audio);
            forEachContainerWidget(playlist, [&](ns::Widget& widget) {
                if (!isMediaWidget(widget) || !changes.apply(widget.originalDataSource))
                    return;
                const auto name = named.find(widget.originalDataSource);
                if (name == named.end())
                    unnamed = true;
                else
                    widget.dataSource = name->second;
            });
            if (unnamed)
                return false;
            // Without it a deletion would not find the folder to remove.
            if (!c.setSetting(TarsicFieldName::FILEPATH, request.outPutPath))
                return false;
            if (!common.createDir(folder)) {
                TLOG_ERROR("ProgramEditor::makeProgram can't make folder {}", folder);
                return true; // the output folder stays stored
            }
            folderMade = true;
            const std::string playlistText = structToJson(playlist);
            if (!c.changeProgram(id, {{TarsicFieldName::PLAYLIST, playlistText}}))
                return false;
            ns::PlaylistForJson forFile;
            jsonToStruct(playlistText, forFile);
            written = common.writeJsonFile(path(0), c.program(id, TarsicFieldName::PLAYSOLUTION))
                && written;
            written = common.writeJsonFile(path(1), structToJson(forFile)) && written;
            written = common.writeJsonFile(
                          path(2), c.program(id, TarsicFieldName::PLAYSOLUTIONRELATION))
                && written;
            written
                = common.writeJsonFile(path(3), c.program(id, TarsicFieldName::SCHEDULECONSTRAINT))
                && written;
            written = common.writeJsonFile(
                          path(4), planText(id, std::move(plan), playlistText, audio, names))
                && written;
            if (!audioText.empty())
                written = writeAudioFiles(folder, audio) && written;
            return true;
        });
        if (unnamed)
            continue; // an edit brought another medium in meanwhile
        TLOG_INFO("EditProgram::makeProgram end makeProgram");
        if (result == IDataManager::StoreResult::stored && !folderMade)
            return OperationReply::of(ERR_DIR_NOT_EXIST);
        // A play list whose media update the store did not keep is a file not made.
        return written && result == IDataManager::StoreResult::stored
            ? OperationReply::success()
            : OperationReply::of(ERR_CREATE_JSONFILE_FAILED);
    }
    TLOG_ERROR("ProgramEditor::makeProgram the play list kept changing its media");
    return OperationReply::of(ERR_CREATE_JSONFILE_FAILED);
}

OperationReply ProgramFolderWriter::setAudioMedioProgram(const std::string& json)
{
    ns::AudioList request;
    jsonToStruct(json, request);
    if (m_programs.playList(request.programID).id == -1)
        return OperationReply::of(ERR_CALLBACK_IS_NULL);
    TarsicCommon& common = m_programs.common();
    MediaNamer names(common);
    for (ns::AudioListSingelMedia& task : request.taskInfo) {
        if (task.audioFileName.empty())
            return OperationReply::of(ERR_NAME_ALREADY_EXIST);
        if (!isPlainFileName(task.audioFileName))
            return leavesFolder(task.audioFileName);
        std::int32_t number = 0;
        for (ns::AudioListArray& entry : task.data.audioList) {
            if (entry.originalDataSource.empty())
                return OperationReply::of(ERR_CALLBACK_IS_NULL);
            std::string path = entry.originalDataSource;
            std::replace(path.begin(), path.end(), '\\', '/');
            entry.id = entry.mid = number++;
            entry.name = common.spliteString(path);
            const std::size_t dot = path.rfind('.');
            entry.dataSource
                = names.md5(path) + (dot == std::string::npos ? std::string() : path.substr(dot));
            if (entry.duration == -1)
                entry.duration = 0;
        }
    }
    const std::string audio = structToJson(request);
    switch (m_programs.store().change("setAudioMedioProgram", [&](StoreChange& change) {
        return change.changeProgram(request.programID, {{TarsicFieldName::AUDIOLIST, audio}});
    })) {
    case IDataManager::StoreResult::stored:
        return OperationReply::success();
    case IDataManager::StoreResult::missing:
        return OperationReply::of(ERR_CALLBACK_IS_NULL); // deleted since it was read
    case IDataManager::StoreResult::failed:
        break;
    }
    return OperationReply::of(ERR_INSERT_DATA_FAIL);
}

OperationReply ProgramFolderWriter::getFileMD5(const std::string& json)
{
    ns::SignalFilePath request;
    jsonToStruct(json, request);
    return OperationReply::data(m_programs.common().getFileMD5(request.filePath));
}
