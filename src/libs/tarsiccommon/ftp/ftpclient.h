#pragma once

#include "errortext/errortext.h"
#include "ftp/iftpclient.h"
#include "settings/settings.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccommon_global.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// The libcurl FTP client of one terminal channel. All transfers but listings run on one easy
// handle made by connect, so the control connection is reused from transfer to transfer.
// One transfer at a time per client; use one client per terminal for parallel transfers.
//
// The log-in password is derived from the serial number (TarsicCommon::getFtpPassword) and
// never logged. A failed transfer reports curlResultCode(libcurl's code); a local file that
// cannot be opened ERR_FTP_LOCAL_FILE_NOT_EXIST; a transfer stopped by terminatePut
// ERR_CURL_ABORTED_BY_CALLBACK.
//
// A stop (terminatePut) holds for the run it lands in: the running transfer ends, and every
// later get or put answers ERR_CURL_ABORTED_BY_CALLBACK without reaching the server, until the
// next connect starts a new run.
//
// Every transfer is bounded by settings (README): a connection that does not open within
// ftpConnectTimeoutMs, an active data connection the server does not open within
// ftpAcceptTimeoutMs, and a transfer that moves no byte for ftpStallTimeoutMs (its low-speed
// limit; also while it waits for any reply of the server during a get or put, the confirmation
// of the whole file among them) end with libcurl's time-out code (ERR_CURL_OPERATION_TIMEDOUT,
// or libcurl's accept time-out). The log-in probe and listings wait ftpConnectTimeoutMs, in
// whole seconds, for each reply; the log-out as long as the last transfer's replies, and not at
// all after a failed one. Each bound takes at most
// maxTimeoutMs. No FTP handle uses a proxy of the environment.
//
// Remote paths are UTF-8 names as they stand on the terminal; the client percent-encodes them
// for its addresses, so a name may hold any character but "/" (the folder separator) and
// control characters, which are refused as ERR_CURL_URL_MALFORMAT.
class TARSICCOMMON_EXPORT FtpClient : public QObject, public IFtpClient {
public:
    static constexpr const char* connectTimeoutKey = "ftpConnectTimeoutMs";
    static constexpr long long connectTimeoutDefaultMs = 10000;
    static constexpr const char* acceptTimeoutKey = "ftpAcceptTimeoutMs";
    static constexpr long long acceptTimeoutDefaultMs = 10000;
    static constexpr const char* stallTimeoutKey = "ftpStallTimeoutMs";
    static constexpr long long stallTimeoutDefaultMs = 30000;
    // The largest value each of the three bounds takes (about 24.8 days); a larger setting
    // acts as this.
    static constexpr long long maxTimeoutMs = Settings::maxBoundMs;
    // The connect and stall bounds as the settings give them now, for FTP steps of others that
    // keep to the same bounds (the removal of a half file).
    static std::chrono::milliseconds connectBound();
    static std::chrono::milliseconds stallBound();
    // The most a listing may hold (it is kept in memory): about half a million files.
    static constexpr std::size_t listingLimitBytes = 64 * 1024 * 1024;

    FtpClient();
    ~FtpClient() override;
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    void get(const ns::FtpParam& param,
        std::function<void(unsigned short, const char*)> callback) override;
    void put(const ns::FtpParam& param,
        std::function<void(unsigned short, const char*)> callback) override;
    void terminatePut() override;
    // As terminatePut, for this run and every later one: a log-in under way or begun afterwards
    // fails as stopped (ERR_CURL_ABORTED_BY_CALLBACK) too. For a client that its owner's end
    // stops, whose stop may land just before a log-in that would otherwise forget it.
    void stopForGood();
    ns::Progress getUploadProgress() override;
    ns::Progress getDownloadProgress() override;
    ns::FileInfos getFileLists(const ns::FtpParam& param) override;
    TarsicError listFiles(const ns::FtpParam& param, ns::FileInfos& files) override;
    int connect(const ns::FtpParam& param) override;
    void closeFtp() override;
    bool lastPutBeganWriting() override;

private:
    TarsicError FtpDownload(const std::string& remoteUrl, const std::string& localPath);
    TarsicError FtpUpload(const std::string& remoteUrl, const std::string& localPath);
    std::string getFtpPassword(const std::string& sn);
    void resetProgress(bool upload);
    void endHandle();
    void watchForStall();
    int outcome(int curlResult);

    // libcurl callbacks; the last argument is the client data given with the option.
    static std::size_t writeFunc(char* data, std::size_t size, std::size_t count, void* file);
    static std::size_t readfunc(char* data, std::size_t size, std::size_t count, void* file);
    static std::size_t discardFunc(char* data, std::size_t size, std::size_t count, void* unused);
    static std::size_t uploadReplyFunc(
        char* data, std::size_t size, std::size_t count, void* client);
    // The log-in probe's: the stop and the stall check, without touching the counters.
    static int probeProgressCallback(void* client, std::int64_t downloadTotal,
        std::int64_t downloaded, std::int64_t uploadTotal, std::int64_t uploaded);
    static int progressCallback(void* client, std::int64_t downloadTotal, std::int64_t downloaded,
        std::int64_t uploadTotal, std::int64_t uploaded);

    TarsicCommon m_common;
    void* m_curl = nullptr; // the transfer handle (CURL*)
    std::atomic<bool> m_connected {false};
    std::string m_terminal; // the terminal of the log-in, under m_connectMutex
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_stoppedForGood {false}; // set before m_stop, which a log-in then keeps
    std::atomic<bool> m_putBeganWriting {false};
    bool m_lastTransferFailed = false; // the last perform on m_curl, under m_transferMutex
    std::int64_t m_uploaded = 0;
    std::int64_t m_uploadTotal = 0;
    std::int64_t m_downloaded = 0;
    std::int64_t m_downloadTotal = 0;

public:
    // Ends a transfer that moved no byte for the stall time-out.
    struct StallWatch {
        std::int64_t lastMoved = -1;
        std::chrono::steady_clock::time_point lastMoveAt;
        std::chrono::milliseconds limit {0};
        bool stalled = false;
        void start();
        // False once no byte moved (moved is the count so far) for the limit.
        bool moving(std::int64_t moved);
    };

private:
    // The stall check of the running transfer, under m_progressMutex.
    StallWatch m_stall;
    std::mutex m_progressMutex;
    std::mutex m_transferMutex;
    std::mutex m_connectMutex;
};
