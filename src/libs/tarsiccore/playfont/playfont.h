#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class FontUpload;

// The fonts a terminal offers text widgets: list them, delete some, or install fonts from a
// local folder (the terminal names its font folder with 51/0/5, the files go there by FTP and
// 51/2/8 registers them). An installation reports 65362 with {"m_curBytes","m_totalBytes"}
// every 500 ms while files upload and then gives one final answer; each terminal has one
// installation at a time (a second start meanwhile is refused with ERR_TRANSFER_RUNNING).
class TARSIC_EXPORT PlayFont : public FtpFeatureModule {
public:
    PlayFont(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~PlayFont() override;

#define TARSIC_OPERATIONS "playfont/playfontoperations.def"
#include "operationtable/declareoperations.inc"

    void updateFont(const std::string& json, ResultCallback callback);
    // The client for later uploads; empty: each installation makes a client of its own.
    void setFtpClient(std::shared_ptr<IFtpClient> client);
    // The client set last (empty before any).
    std::shared_ptr<IFtpClient> ftpClient();

private:
    std::shared_ptr<FontUpload> uploadOf(const std::string& sn);

    std::mutex m_mutex;
    std::shared_ptr<IFtpClient> m_client;
    std::map<std::string, std::shared_ptr<FontUpload>> m_uploads;
};
