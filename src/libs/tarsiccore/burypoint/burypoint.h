#pragma once

#include "datamanager/idatamanager.h"
#include "http/httpttools.h"
#include "tarsiccore_global.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Uploads the finished usage-record files of this machine to object storage and deletes what
// it has sent. The files lie in the SDK root folder (from the store) + "/apicalled/", a folder
// that must be the user's alone (PlayerPath::openPrivateDir; another one is not read), and are
// named disk serial + "_" + "yyyy-MM-dd" + ".json"; today's file (still being written) and
// files of other machines are never touched, and a file stays unless the storage took it. Each
// file is opened in the checked folder without following a link, sent only when it is a plain
// file of this user, and sent from that descriptor.
//
// One pass: read the disk serial, GET the storage authorisation from the setting
// "storageAuthHost" + "/oss/ossAuthorization" with the header "token:" + setting
// "usageRecordToken" (never logged), then post each eligible file as a multipart form to the
// authorisation's host. Passes never overlap: a second one waits for the first. stop() makes a
// running pass end before its next file (a request under way ends within
// httptTools::endingGrace) and keeps later passes from starting.
class TARSIC_EXPORT BuryPoint {
public:
    // diskSerial gives the system disk's serial number; empty: TarsicCommon::getHardWare.
    explicit BuryPoint(IDataManager& dataManager, std::function<std::string()> diskSerial = {});
    ~BuryPoint();
    BuryPoint(const BuryPoint&) = delete;
    BuryPoint& operator=(const BuryPoint&) = delete;

    // One full pass: disk serial, authorisation, files.
    void uploadInit();
    // Fetches the storage authorisation and, when a reply came, walks the folder.
    void getOSSUploadBuryPointInfo();
    // Uploads the eligible files of the usage-record folder in name order and deletes each
    // one the storage accepted.
    void searchBuryPointFile();
    // The text between the last "_" and the last "." of the name; "" when the name has no
    // "_", no "." or the "." before the "_".
    std::string getDateTimeFromPath(const std::string& fileName);
    // Whether the "yyyy-MM-dd" text is today's local date.
    bool isCurrentDate(const std::string& date);
    // Whether the name holds the disk serial of the last pass (an empty serial matches all).
    bool isSimpleDiskSn(const std::string& fileName);
    // Posts one file to the storage of the last authorisation; true when the storage answered
    // with a 2xx status. A link under the name is not followed, and only a plain file of this
    // user is sent.
    bool uploadFile(const std::string& filePath);

    // Ends a running pass before its next file, its request under way within the grace; passes
    // after it do nothing.
    void stop();

    // "https://" + the "storageAuthHost" setting (a value that names its scheme, "http://" or
    // "https://", is used as it is) + "/oss/ossAuthorization".
    static std::string storageAuthUrl();

    static constexpr const char* storageAuthHostKey = "storageAuthHost";
    static constexpr const char* storageAuthHostDefault = "storage-auth.tarsic.invalid";
    static constexpr const char* usageRecordTokenKey = "usageRecordToken";
    static constexpr const char* storageAuthPath = "/oss/ossAuthorization";

private:
    // uploadFile of the open file fd, named by filePath.
    bool uploadFrom(int fd, const std::string& filePath);

    IDataManager& m_dataManager;
    std::function<std::string()> m_diskSerial;
    httptTools m_http;
    std::atomic<bool> m_stop {false};
    // Serialises whole passes (and direct calls of their steps).
    std::recursive_mutex m_passMutex;

    std::string m_DiskSn;
    // The storage authorisation of the last successful fetch.
    std::vector<std::int32_t> m_status;
    std::string m_accessId;
    std::string m_signature;
    std::string m_expire;
    std::string m_host;
    std::string m_dir;
    std::string m_policy;
};
