/*
 * Passes each font installation to the FontUpload kept for its terminal. updateFont lets
 * TarsicCoreCommon::request run the parsing and the start, and uploadOf finds or makes the
 * terminal's object, whose busy flag excludes a second installation there but not on other
 * terminals. m_mutex covers the client and the map and is released before the installation starts.
 */
#include "playfont/playfont.h"

#include "errortext/errortext.h"
#include "playfont/fontupload.h"
#include "records/font/fontrecords.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

#define TARSIC_OPERATIONS_MODULE PlayFont
#define TARSIC_OPERATIONS "playfont/playfontoperations.def"
#include "operationtable/defineoperations.inc"

PlayFont::PlayFont(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient)
    : FtpFeatureModule(requester, dataManager, ftpClient)
{
}

PlayFont::~PlayFont() = default;

void PlayFont::setFtpClient(std::shared_ptr<IFtpClient> client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client = std::move(client);
}

std::shared_ptr<IFtpClient> PlayFont::ftpClient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

std::shared_ptr<FontUpload> PlayFont::uploadOf(const std::string& sn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown sn gets an empty entry here, filled just below, so later calls meet the same
    // object and its busy flag.
    std::shared_ptr<FontUpload>& upload = m_uploads[sn];
    if (!upload)
        upload = std::make_shared<FontUpload>(m_requester, m_dataManager);
    return upload;
}

void PlayFont::updateFont(const std::string& json, ResultCallback callback)
{
    if (!callback) {
        TLOG_ERROR("CALLBACK_IS_NULL, err: {}", descriptionWithError(ERR_CALLBACK_IS_NULL));
        return;
    }
    TarsicCoreCommon::request(
        [this](const std::string& data, ResultCallback answer) {
            TLOG_INFO("PlayFont::updateFont begin");
            ns::UpdateFont request;
            oprow::readRequest(data, request);
            std::shared_ptr<IFtpClient> client;
            {
                // The installation takes its own copy, so a later setFtpClient does not change the
                // client of a running one.
                std::lock_guard<std::mutex> lock(m_mutex);
                client = m_client;
            }
            uploadOf(request.sn)->start(request, std::move(client), std::move(answer));
        },
        json, std::move(callback));
}
