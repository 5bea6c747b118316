#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"
#include "terminalfiles/fileruns.h"

#include <string>

// A terminal's clock and time zone, daylight saving, rotation, display information,
// screenshots and net timing.
class TARSIC_EXPORT ScreenManager : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;

#define TARSIC_OPERATIONS "screenmanager/screenmanageroperations.def"
#include "operationtable/declareoperations.inc"

    // The net-timing (NTP and LoRa) settings. Terminals whose stored firmware version is below
    // 1.4.1 take command 50 (sub-type 0) with the timing record; the others the keyed command
    // with the keys "NTP_CONFIG" and "LORA_SYNC". A terminal without a stored version counts
    // as new.
    void getNetTimingInfo(const std::string& json, ResultCallback callback);
    void setNetTimingInfo(const std::string& json, ResultCallback callback);

    // Asks the terminal for a screenshot (command 23, operation 5) and fetches the picture it
    // names by FTP into the host's folder, on a thread of this module (the reply's thread goes
    // on serving the terminal's other replies); one answer: the terminal's refusal, the FTP
    // failure, an unsafe name, or (0, "Success") when the file arrived whole. The module's end
    // stops a fetch under way, which then answers ERR_CURL_ABORTED_BY_CALLBACK.
    void downLoadScreenshot(const std::string& json, ResultCallback callback);

private:
    bool takesTimingCommand(const std::string& sn);

    // Last: ended first, before anything a fetch's answer might reach.
    FileRuns m_fetches;
};
