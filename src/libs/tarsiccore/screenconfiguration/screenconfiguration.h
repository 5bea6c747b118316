#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"
#include "terminalfiles/fileruns.h"

#include <string>

// The screens of a terminal (their scan areas) and the receiving-card files.
class TARSIC_EXPORT ScreenConfiguration : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;

#define TARSIC_OPERATIONS "screenconfiguration/screenconfigurationoperations.def"
#include "operationtable/declareoperations.inc"

    // A receiving-card file: the folder query (getUri, command 27/4/5), the FTP upload into that
    // folder (putFile) and the naming of the file (SetRecvCardFileSetScreen, 27/4/4), one answer:
    // the first failure or the terminal's reply to the last step. The upload (and the removal
    // of what a failed one left) runs on a thread of this module, never on the reply's thread,
    // and the last step is sent only after it ended well. The module's end stops an upload or
    // a removal under way, which then answers ERR_CURL_ABORTED_BY_CALLBACK.
    void SetRecvCardFile(const std::string& json, ResultCallback callback);
    // The two terminal steps alone: the terminal's reply passed on.
    void getUri(const std::string& json, ResultCallback callback);
    void SetRecvCardFileSetScreen(const std::string& json, ResultCallback callback);
    // Uploads a local file into a terminal folder with user "admin": (0, the transfer record) or
    // the transfer's code and text.
    unsigned short putFile(const std::string& sn, const std::string& localPath,
        const std::string& remoteFolder, const std::string& fileName, std::string& text);
    // The flat screen request: one screen whose cabinets are placed in their chaining order
    // (ScreenAttributeHelper), sent as setScreenAttribute sends its screens (27/1/4).
    void setScreenAttributeSDK(const std::string& json, ResultCallback callback);

private:
    // Last: ended first, before anything an upload's answer might reach.
    FileRuns m_uploads;
};
