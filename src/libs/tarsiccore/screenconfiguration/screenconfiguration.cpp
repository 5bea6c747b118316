/*
 * Sends screen layouts and receiving-card files to a terminal. Apart from putFile, the
 * hand-written operations enter through readThenRun, which refuses an empty callback and reads the
 * JSON request before anything is sent. SetRecvCardFile chains three steps, each started only when
 * the one before it succeeded: the folder query, an FTP upload on a run of m_uploads, and the
 * naming of the file. setScreenAttributeSDK instead computes the cabinet rectangles itself and
 * sends them in a single request.
 */
#include "screenconfiguration/screenconfiguration.h"

#include "errortext/errortext.h"
#include "records/files/filesrecords.h"
#include "records/receivingcard/receivingcardrecords.h"
#include "records/screenattribute/screenattributerecords.h"
#include "requester/requestguard.h"
#include "screenattributehelper/screenattributehelper.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "terminalfiles/terminalfiles.h"

// The macros name the class and its table for the include that follows, so they have to be defined
// before it.
#define TARSIC_OPERATIONS_MODULE ScreenConfiguration
#define TARSIC_OPERATIONS "screenconfiguration/screenconfigurationoperations.def"
#include "operationtable/defineoperations.inc"

namespace {

// The middle number of the commands 27/4/5 (folder query) and 27/4/4 (naming of the file).
constexpr unsigned short kRecvCardFileType = 4;

// The prologue of this module's hand-written operations: an empty callback is refused (logged
// under the operation's name), the rest runs under the request guard, which answers a request
// that cannot be read, and step gets the request's record and the answer.
template <class Request, class Step>
void readThenRun(const char* name, const std::string& json, ResultCallback callback, Step step)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, name))
        return;
    TarsicCoreCommon::request(
        [step = std::move(step)](const std::string& data, ResultCallback answer) {
            // The request is read before step is called, so an unreadable one ends in the guard's
            // answer and step sends nothing.
            Request request;
            oprow::readRequest(data, request);
            step(request, std::move(answer));
        },
        json, std::move(callback));
}

// An operation that sends one request built from the record and answers the terminal's reply.
template <class Request, class Build>
void readThenSend(const char* name, ITarsicRequester& requester, const std::string& json,
    ResultCallback callback, Build build)
{
    // The requester is captured as a pointer and has to outlive the call; build only turns the
    // record into a frame and never sees the answer, so the terminal's code and text go to the
    // host as they come.
    readThenRun<Request>(name, json, std::move(callback),
        [sender = &requester, build = std::move(build)](const Request& request,
            ResultCallback answer) { sender->request(build(request), std::move(answer)); });
}

// Both terminal steps of a receiving-card file share this frame and differ only in action and
// payload. The sub-type is no constructor argument here, so it is set afterwards.
TarsicRequestData recvCardRequest(unsigned char action, const std::string& sn, std::string data)
{
    TarsicRequestData record(WHAT_SCREEN_ATTRIBUTE, action, sn, std::move(data));
    record.type = kRecvCardFileType;
    return record;
}

// Only the file name goes to the terminal; the serial number and the local path of the request
// stay out of the payload.
std::string fileNamePayload(const ns::RecvCardFileData& request)
{
    ns::FileName name;
    name.fileName = request.fileName;
    return oprow::compactJson(name);
}

// Joins folder and name with exactly one added slash when the folder does not end in one: "/a/b"
// and "c.bin" give "/a/b/c.bin", and so does "/a/b/". An empty folder gives "/c.bin". The
// transfer's code is the return value and its text goes into text, so no callback is involved.
unsigned short uploadInto(IDataManager& store, const std::string& sn, const std::string& localPath,
    const std::string& remoteFolder, const std::string& fileName, std::string& text)
{
    std::string remote = remoteFolder;
    if (remote.empty() || remote.back() != '/')
        remote += '/';
    remote += fileName;
    return TerminalFiles::upload(TerminalFiles::ftpParam(store, sn), localPath, remote, text);
}

} // namespace

// Uses only the serial number of the record; the query's payload stays empty.
void ScreenConfiguration::getUri(const std::string& json, ResultCallback callback)
{
    readThenSend<ns::RecvCardFileData>(
        "getUri", m_requester, json, std::move(callback), [](const ns::RecvCardFileData& request) {
            return recvCardRequest(ACTION_GET, request.sn, "");
        });
}

// Tells the terminal which file to use and uploads nothing, so the file has to be in the
// terminal's folder already.
void ScreenConfiguration::SetRecvCardFileSetScreen(const std::string& json, ResultCallback callback)
{
    readThenSend<ns::RecvCardFileData>("SetRecvCardFileSetScreen", m_requester, json,
        std::move(callback), [](const ns::RecvCardFileData& request) {
            return recvCardRequest(ACTION_SET, request.sn, fileNamePayload(request));
        });
}

// Does its transfer within the call, unlike SetRecvCardFile, which hands it to a run of m_uploads.
unsigned short ScreenConfiguration::putFile(const std::string& sn, const std::string& localPath,
    const std::string& remoteFolder, const std::string& fileName, std::string& text)
{
    return uploadInto(m_dataManager, sn, localPath, remoteFolder, fileName, text);
}

void ScreenConfiguration::SetRecvCardFile(const std::string& json, ResultCallback callback)
{
    // The lambdas below capture these locals instead of this, so a terminal reply that arrives
    // late does not reach through the module object to find them.
    ITarsicRequester& requester = m_requester;
    IDataManager& store = m_dataManager;
    const FileRuns::Handle uploads = m_uploads.handle();
    readThenRun<ns::RecvCardFileData>("SetRecvCardFile", json, std::move(callback),
        [&store, &requester, uploads](const ns::RecvCardFileData& request, ResultCallback answer) {
            // The name becomes a path on the terminal: it must stay inside the folder it names.
            if (!TerminalFiles::isPlainName(request.fileName)) {
                const std::string why
                    = "file name leads outside the target folder: " + request.fileName;
                answer(ERR_UNSAFE_FILE_NAME, why.c_str());
                return;
            }
            // Runs when the folder reply arrives, after the enclosing lambda may have returned;
            // request and answer are therefore copied. The two references stay bound to the
            // requester and the store themselves, not to the locals that named them.
            auto onFolder = [&store, &requester, uploads, request, answer](
                                unsigned short code, const char* text) {
                // A refused folder query ends the operation with the terminal's own code and text;
                // no upload is started.
                if (code != 0) {
                    answer(code, text);
                    return;
                }
                ns::RecvCardFileInfo folder;
                // A null text is read as an empty string, because building a std::string from null
                // is undefined. A reply that cannot be read leaves through the guard around
                // onFolder.
                oprow::readRequest(text ? text : "", folder);
                if (folder.uri.empty()) {
                    // A reply that names no folder ends the operation; the host sees it.
                    answer(ERR_DIR_NOT_EXIST, text);
                    return;
                }
                // A folder "/cards" and the name "a.bin" give "/cards/a.bin". The name was checked
                // before the query, so it adds no further folder levels.
                std::string remote = folder.uri;
                if (remote.empty() || remote.back() != '/')
                    remote += '/';
                remote += request.fileName;
                // The FTP parameters are read here, before the run starts, so the upload thread
                // works on its own copy and does not need the store.
                const ns::FtpParam terminal = TerminalFiles::ftpParam(store, request.sn);
                uploads.start("tarsic-recvcard", answer,
                    [&requester, request, terminal, remote](FileRuns::Session& session) {
                        std::string uploaded;
                        const unsigned short put
                            = session.upload(terminal, request.filePath, remote, uploaded);
                        // Returning here keeps the naming step from being sent, so the terminal is
                        // never told to use a file that did not arrive whole.
                        if (put != 0) {
                            TLOG_ERROR("ScreenConfiguration::SetRecvCardFile upload failed, sn = "
                                       "{}, code = {}",
                                request.sn, put);
                            return FileRuns::Result {put, uploaded};
                        }
                        // The requester is the module's: reached only while the module is.
                        const bool sent = session.whileModuleLives([&] {
                            requester.request(
                                recvCardRequest(ACTION_SET, request.sn, fileNamePayload(request)),
                                session.answerLater());
                        });
                        // An empty result after sending leaves the answer to the terminal's reply,
                        // which comes through answerLater. If the module had already ended,
                        // nothing was sent and the run itself answers with the abort code.
                        return sent ? FileRuns::Result {}
                                    : FileRuns::Result {ERR_CURL_ABORTED_BY_CALLBACK, ""};
                    });
            };
            requester.request(recvCardRequest(ACTION_GET, request.sn, ""),
                [onFolder, answer](unsigned short code, const char* text) {
                    // onFolder runs on the reply, outside the guard that covered the request, so
                    // it needs one of its own; otherwise an unreadable folder reply would throw
                    // into the requester and the host would get no answer.
                    RequestGuard::guard([&] { onFolder(code, text); }, answer, text);
                });
        });
}

void ScreenConfiguration::setScreenAttributeSDK(const std::string& json, ResultCallback callback)
{
    ITarsicRequester& requester = m_requester;
    readThenRun<ns::ScreenAttributeInfos>("setScreenAttributeSDK", json, std::move(callback),
        [&requester](const ns::ScreenAttributeInfos& request, ResultCallback answer) {
            std::vector<std::map<int, int>> chain;
            // The chain is computed only for positive counts and a non-empty order list. Otherwise
            // it stays empty, and the next check answers the range error for these cases too.
            if (request.xCount > 0 && request.yCount > 0 && !request.orders.empty())
                chain = ScreenAttributeHelper().getScreenAttributeIndex(request);
            // Past this check the chain is not empty, which implies that xCount and yCount are
            // positive, so the divisions below cannot divide by zero.
            if (chain.empty() || request.width <= 0 || request.height <= 0) {
                answer(ERR_VALUE_RANGE, descriptionWithError(ERR_VALUE_RANGE).c_str());
                return;
            }
            ns::ScreenAttributeData screen;
            screen.xCount = request.xCount;
            screen.yCount = request.yCount;
            screen.portNumber = request.portNumber;
            screen.orders = request.orders;
            // Integer division gives every cabinet the same size and drops a remainder: a width of
            // 1000 over 3 columns gives 333.
            const std::int32_t cabinetWidth = request.width / request.xCount;
            const std::int32_t cabinetHeight = request.height / request.yCount;
            std::int32_t index = 0;
            for (const auto& cabinet : chain) {
                // The first entry of each map is the cabinet's column and row, so every map in the
                // chain needs at least one entry. With 512 by 256 pixels in 2 by 2 cabinets, a
                // cabinet is 256 by 128, and the place (1, 1) starts at x 256, y 128.
                const auto& place = *cabinet.begin();
                ns::ScanInfos scan;
                scan.width = cabinetWidth;
                scan.height = cabinetHeight;
                scan.x = place.first * cabinetWidth;
                scan.y = place.second * cabinetHeight;
                scan.xInPort = scan.x;
                scan.yInPort = scan.y;
                // Numbers the cabinets from 0 in the order of the chain, so the chain must not be
                // sorted or filtered before this loop.
                scan.connectIndex = index++;
                screen.scanInfos.push_back(scan);
            }
            // The payload is a list of screens; this request fills it with one.
            ns::ScreenAttribute attribute;
            attribute.screenAttributes.push_back(std::move(screen));
            TarsicRequestData record(
                WHAT_SCREEN_ATTRIBUTE, ACTION_SET, request.sn, oprow::compactJson(attribute));
            // Sub-type 1 makes this command 27/1/4, the one setScreenAttribute uses.
            record.type = 1;
            requester.request(record, std::move(answer));
        });
}
