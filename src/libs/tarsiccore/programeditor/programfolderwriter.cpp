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

bool ProgramFolderWriter::updateMedia(std::int64_t id,
    const std::vector<ns::MediasPath>& mediasPath, MediaNamer& names, std::string& fileText)
{
    const PathChanges changes(mediasPath);
    // The media are named (hashed) before the change, which holds the store's write lock: from
    // the play list as read, and once more should an edit have brought another medium in.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::map<std::string, std::string> named;
        ns::Playlist seen = m_programs.playList(id);
        forEachContainerWidget(seen, [&](ns::Widget& widget) {
            std::string path = widget.originalDataSource;
            if (isMediaWidget(widget) && changes.apply(path))
                named.emplace(path, names.mediaName(path));
        });
        bool unnamed = false;
        const IDataManager::StoreResult result
            = m_programs.editPlayList(id, [&](ns::Playlist& playlist) {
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
                  ns::PlaylistForJson forFile;
                  jsonToStruct(structToJson(playlist), forFile);
                  fileText = structToJson(forFile);
                  return true;
              });
        if (!unnamed)
            return result == IDataManager::StoreResult::stored;
    }
    return false;
}

std::string ProgramFolderWriter::planText(
    std::int64_t id, const ns::AudioList& audio, MediaNamer& names)
{
    IDataManager& store = m_programs.store();
    TarsicCommon& common = m_programs.common();
    ns::PlanFileInfo plan;
    jsonToStruct(store.getStringFromProgramID(id, TarsicFieldName::PLAN), plan);
    const std::string playlistText = store.getStringFromProgramID(id, TarsicFieldName::PLAYLIST);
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
    // The play list's media update and the folder are one change of the program.
    const auto programLock = ProgramStore::lockProgram(id);
    // Without it a deletion would not find the folder to remove: never answered 0 when it is not
    // stored, after the folder's own failure.
    const bool pathStored = store.write("makeProgram", [&](StoreChange& change) {
        return change.setSetting(TarsicFieldName::FILEPATH, request.outPutPath);
    });
    const std::string folder = programFolder(request.outPutPath, id);
    if (!common.createDir(folder)) {
        TLOG_ERROR("ProgramEditor::makeProgram can't make folder {}", folder);
        return OperationReply::of(ERR_DIR_NOT_EXIST);
    }
    ns::AudioList audio;
    const std::string audioText = store.getStringFromProgramID(id, TarsicFieldName::AUDIOLIST);
    if (!audioText.empty())
        jsonToStruct(audioText, audio);

    MediaNamer names(common);
    const std::vector<std::string> files = programFiles(id, ns::AudioList {});
    auto path = [&](std::size_t i) { return folder + programtext::separator + files[i]; };
    bool written = true;
    written = common.writeJsonFile(
                  path(0), store.getStringFromProgramID(id, TarsicFieldName::PLAYSOLUTION))
        && written;
    std::string playlistFile;
    const bool playlistStored = updateMedia(id, request.mediasPath, names, playlistFile);
    written = common.writeJsonFile(path(1), playlistFile) && playlistStored && written;
    written = common.writeJsonFile(
                  path(2), store.getStringFromProgramID(id, TarsicFieldName::PLAYSOLUTIONRELATION))
        && written;
    written = common.writeJsonFile(
                  path(3), store.getStringFromProgramID(id, TarsicFieldName::SCHEDULECONSTRAINT))
        && written;
    written = common.writeJsonFile(path(4), planText(id, audio, names)) && written;
    if (!audioText.empty())
        written = writeAudioFiles(folder, audio) && written;
    TLOG_INFO("EditProgram::makeProgram end makeProgram");
    if (!written)
        return OperationReply::of(ERR_CREATE_JSONFILE_FAILED);
    return pathStored ? OperationReply::success() : OperationReply::of(ERR_INSERT_DATA_FAIL);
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
