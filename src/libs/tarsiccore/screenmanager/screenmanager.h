#pragma once

#include "featuremodule/featuremodule.h"
#include "operationtable/operationmacros.h"
#include "tarsiccore_global.h"

#include <string>

// A terminal's clock and time zone, daylight saving, rotation, display information and
// screenshots.
class TARSIC_EXPORT ScreenManager : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;

#define TARSIC_OPERATIONS "screenmanager/screenmanageroperations.def"
#include "operationtable/declareoperations.inc"

    // Asks the terminal for a screenshot (command 23, operation 5) and fetches the picture it
    // names by FTP into the host's folder, on the reply's thread; one answer: the terminal's
    // refusal, the FTP failure, an unsafe name, or (0, "Success") when the file arrived whole.
    void downLoadScreenshot(const std::string& json, ResultCallback callback);
};
