// The local-file queries of the update module: packages found under folders of the PC and
// entries read from package archives.
#include "updatehelper/updatehelper.h"

#include "errortext/errortext.h"
#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "operationtable/terminaloperation.h"
#include "records/files/filesrecords.h"
#include "records/terminalservice/terminalservicerecords.h"
#include "records/transfer/transferrecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "updatehelper/updatehelperanswers.h"

using updateanswers::answer;
using updateanswers::answerCode;

namespace {

// The entry an archive without a named entry is read for.
constexpr const char* kDescriptionEntry = "package_description.json";

} // namespace

// Searches the folders in the order of the request and appends what each yields without removing
// duplicates, so a folder named twice lists its files twice. A request without folders is answered
// with code 0 and an empty list.
void UpdateHelper::queryFileByType(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answerTo) {
            TLOG_INFO("UpdateHelper::queryFileByType start, data = {}", LogMask::maskRequest(data));
            ns::QueryFileByType request;
            oprow::readRequest(data, request);
            ns::AllFiles result;
            for (const std::string& folder : request.paths) {
                std::vector<std::string> found;
                m_common.searchFile(folder, request.types, found);
                result.files.insert(result.files.end(), found.begin(), found.end());
            }
            // Kept in a local so that the pointer given to the callback stays valid for the whole
            // call and the log line afterwards can use the same text.
            const std::string text = oprow::compactJson(result);
            answer(answerTo, 0, text.c_str());
            TLOG_INFO(
                "UpdateHelper::queryFileByType end, callback data = {}", LogText::answer(text));
        },
        json, std::move(callback));
}

// Reads one entry from each archive and answers with those that could be read; a single success is
// enough for code 0. Failed archives are left out, so positions in the answer can differ from the
// request: if the second of three fails, the third stands at index 1. The host has to match
// contents by the returned path.
void UpdateHelper::readFileContentFromZipFile(const std::string& json, ResultCallback callback)
{
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answerTo) {
            TLOG_INFO("UpdateHelper::readFileContentFromZipFile start, data = {}",
                LogMask::maskRequest(data));
            ns::UnzipJsonContentData request;
            oprow::readRequest(data, request);
            ns::ReadZipFileContent result;
            PackageContents::ReadError lastError = PackageContents::READ_OK;
            for (std::size_t i = 0; i < request.zipFilePaths.size(); ++i) {
                const std::string& archive = request.zipFilePaths[i];
                // An archive without an entry name of its own is read for its description.
                const std::string entryName
                    = i < request.dFileNames.size() ? request.dFileNames[i] : kDescriptionEntry;
                const PackageContents::Entry read = m_contents.entry(archive, entryName);
                if (read.error != PackageContents::READ_OK) {
                    TLOG_DEBUG("read json content failed, filePath = {}, error code = {}", archive,
                        static_cast<int>(read.error));
                    // Only the latest failure is kept: a missing file followed by a bad archive is
                    // reported as ERR_FILE_TUPAK_FAILED if nothing could be read.
                    lastError = read.error;
                    continue;
                }
                // Both lists grow together, so the same index in each belongs to one archive.
                result.zipFilePaths.push_back(archive);
                result.zipFileContents.push_back(read.text);
            }
            // Empty contents with READ_OK mean that the request named no archive, which counts as
            // success with empty lists.
            if (!result.zipFileContents.empty() || lastError == PackageContents::READ_OK) {
                const std::string text = oprow::compactJson(result);
                answer(answerTo, 0, text.c_str());
                TLOG_INFO("UpdateHelper::readFileContentFromZipFile end, callback data = {}",
                    LogText::answer(text));
                return;
            }
            const TarsicError code = updateanswers::codeOfReadError(lastError);
            answerCode(answerTo, code);
            TLOG_INFO("UpdateHelper::readFileContentFromZipFile end, callback {}",
                descriptionWithError(code));
        },
        json, std::move(callback));
}
