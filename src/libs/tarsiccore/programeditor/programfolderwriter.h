#pragma once

#include "programeditor/medianamer.h"
#include "programeditor/operationreply.h"
#include "programeditor/programstore.h"
#include "records/audiolist/audiolistrecords.h"
#include "tarsiccore_global.h"

#include <string>
#include <vector>

// Writes a stored program as the folder a terminal plays ("program" + ID under the host's
// output folder): play solution, play list, relation, schedule constraint, plan and one file
// per background-audio task, with media named by their MD5. Also the two operations that feed
// it: the background-audio list and the MD5 of one file.
class TARSIC_EXPORT ProgramFolderWriter {
public:
    explicit ProgramFolderWriter(ProgramStore& programs);

    // 0 when every file was written; ERR_PATH_NOT_EXIST for an empty output folder (nothing stored
    // or written), ERR_DIR_NOT_EXIST when the folder cannot be made (the output folder is
    // stored), ERR_CREATE_JSONFILE_FAILED when a file failed (the others are still written) or
    // the store did not take the output folder and the play list's media update (nothing is made
    // then, unless the commit itself failed). The reads, the update and the files are one change
    // of the store, so every
    // file is of one version of the program. A program that is not stored, or a stored text
    // that is not JSON, throws the JSON library's exception before anything is stored, made or
    // written. Runs under the program's lock.
    OperationReply makeProgram(const std::string& json);
    // Normalises and stores the audio list of a program: ERR_CALLBACK_IS_NULL without a stored play
    // list or with an entry without "originalDataSource", ERR_NAME_ALREADY_EXIST for a task without
    // "audioFileName", ERR_PATH_NOT_EXIST for one whose name would leave the program folder;
    // nothing is stored then. ERR_INSERT_DATA_FAIL when the store does not take the list.
    OperationReply setAudioMedioProgram(const std::string& json);
    // 0 with the MD5 of "filePath" ("" when it cannot be read).
    OperationReply getFileMD5(const std::string& json);

    // The program folder under outPutPath.
    static std::string programFolder(const std::string& outPutPath, std::int64_t id);
    // The files makeProgram writes for the program, in writing order, audio files last.
    static std::vector<std::string> programFiles(std::int64_t id, const ns::AudioList& audio);
    // A file name that stays inside its folder: not empty, no separator, not "." or "..".
    static bool isPlainFileName(const std::string& name);

private:
    // The plan file from the stored plan and the play list written with it.
    std::string planText(std::int64_t id, ns::PlanFileInfo plan, const std::string& playlistText,
        const ns::AudioList& audio, MediaNamer& names);
    bool writeAudioFiles(const std::string& folder, const ns::AudioList& audio);

    ProgramStore& m_programs;
};
