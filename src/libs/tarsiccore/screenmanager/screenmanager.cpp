#include "screenmanager/screenmanager.h"

#include "errortext/errortext.h"
#include "records/screen/screenrecords.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"
#include "records/timezone/timezonerecords.h"
#include "requester/requestguard.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "terminalfiles/terminalfiles.h"

namespace {

// The request's zone with the host's current time ("yyyy-MM-dd hh:mm:ss", UTC) as the
// terminal's time value, converted as the utility facade converts it.
std::string zoneWithCurrentTime(const ns::TimeAndZone& request, const std::string&)
{
    ns::TimeZoneInfo zone = request.timeZoneInfo;
    zone.utcTimeMillis = TarsicCommon().timeToUTCMill(request.currentTime);
    return oprow::compactJson(zone);
}

} // namespace

#define TARSIC_OPERATIONS_MODULE ScreenManager
#define TARSIC_OPERATIONS "screenmanager/screenmanageroperations.def"
#include "operationtable/defineoperations.inc"

namespace {

// The terminal's answer to a screenshot request: the picture's place on the terminal, fetched
// into the host's folder under the host's name for it (or the terminal's, when the host gave
// none). Runs on the reply's thread; answers once.
void screenShotCallBack(IDataManager& store, const ns::ScreenshotInfo& request,
    const ResultCallback& answer, unsigned short code, const char* text)
{
    if (code != 0) {
        answer(code, text);
        return;
    }
    ns::ScreenshotResult result;
    oprow::readRequest(text ? text : "", result);
    const std::string name
        = request.pictureName.empty() ? TerminalFiles::lastPart(result.path) : request.pictureName;
    std::string target;
    std::string why;
    const unsigned short refused
        = TerminalFiles::targetIn(request.downLoadDirectoryPath, name, target, why);
    if (refused != 0) {
        TLOG_ERROR("ScreenManager::downLoadScreenshot refused, sn = {}: {}", request.sn, why);
        answer(refused, why.c_str());
        return;
    }
    std::string fetched;
    const unsigned short fetchedCode = TerminalFiles::fetch(
        TerminalFiles::ftpParam(store, request.sn), result.path, target, fetched);
    answer(fetchedCode, fetched.c_str());
}

} // namespace

void ScreenManager::downLoadScreenshot(const std::string& json, ResultCallback callback)
{
    if (!callback) {
        TLOG_ERROR("CALLBACK_IS_NULL, err: {} (downLoadScreenshot)",
            descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    IDataManager& store = m_dataManager;
    ITarsicRequester& requester = m_requester;
    TarsicCoreCommon::request(
        [&store, &requester](const std::string& data, ResultCallback answer) {
            ns::ScreenshotInfo request;
            oprow::readRequest(data, request);
            // A host name that leads elsewhere is refused before the terminal is asked.
            if (!request.pictureName.empty() && !TerminalFiles::isPlainName(request.pictureName)) {
                const std::string why
                    = "file name leads outside the target folder: " + request.pictureName;
                answer(ERR_UNSAFE_FILE_NAME, why.c_str());
                return;
            }
            // The terminal takes the request's picture settings as they are.
            TarsicRequestData record(
                WHAT_SCREENSHOT, ACTION_GET, request.sn, oprow::compactJson(request));
            requester.request(
                record, [&store, request, answer](unsigned short code, const char* text) {
                    RequestGuard::guard(
                        [&] { screenShotCallBack(store, request, answer, code, text); }, answer,
                        text);
                });
        },
        json, std::move(callback));
}
