#pragma once

#include "featuremodule/featuremodule.h"
#include "requester/itarsicrequester.h"
#include "tarsiccore_global.h"
#include "workerthreads/workerthreads.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Multi-step device information, file downloads from a terminal, local file searches and the
// RSA text helpers.
class TARSIC_EXPORT TarsicCoreAssist : public FtpFeatureModule {
public:
    using FtpFeatureModule::FtpFeatureModule;
    ~TarsicCoreAssist() override;

    // Starts a thread of its own and returns; that thread asks for the receiving cards, the LoRa
    // module and the mobile module at once (each step skipped with code 1 below the firmware
    // version it needs) and answers once, always with code 0 and the gathered record.
    void getScreenDeviceInfo(const std::string& json, ResultCallback callback);
    // Fetches the listed files one after another on the calling thread and answers before it
    // returns: 0 when every file arrived, else the code of the last one that failed.
    void downLoadFiles(const std::string& json, ResultCallback callback);
    // Searches local folders for files of the given types; answers before it returns.
    void queryFileByType(const std::string& json, ResultCallback callback);
    // The plain request text encrypted with the configured public key, as base64; and back with
    // the configured private key. Both answer before they return.
    void rsaEncode(const std::string& json, ResultCallback callback);
    void rsaDecode(const std::string& json, ResultCallback callback);

    // The downloads of downLoadFiles: the result record written, and its code.
    unsigned short getFile(const std::string& json, std::string& resultJson);

    // How long getScreenDeviceInfo waits for its steps before it answers with what it has: the
    // setting stepWaitKey, 60000 ms by default (as long as the blocking form waits, which
    // started first and so gives its time-out answer before the late result comes).
    static std::int64_t stepWaitMs();
    static constexpr const char* stepWaitKey = "deviceInfoStepWaitMs";
    static constexpr std::int64_t stepWaitDefaultMs = 60000;

private:
    // Shared with the step callbacks, which may answer after the module is gone.
    struct Control {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;
    };

    std::shared_ptr<Control> m_control = std::make_shared<Control>();
    // A host may tear the module down from the answer on its own thread (zlInit from inside it):
    // that thread is left to end by itself.
    WorkerThreads m_workers;
};
