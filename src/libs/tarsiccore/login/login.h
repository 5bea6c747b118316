#pragma once

#include "http/ihttphelper.h"
#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <chrono>
#include <memory>
#include <string>

// Connecting to terminals and logging in and out, the terminal's own reads that follow a log-in
// (firmware, product, configuration, installed packages), the password change, the terminal
// records of the local store and the cloud account calls.
//
// The log-in keeps the host's callback registered per serial number and channel: the log-in
// reply goes there, and so does every later connection event of that channel
// (ERR_REMOTE_HOST_CLOSED when the terminal closes the connection), until the disconnect
// (ERR_DISCONNECT_SUCCESS, the last call) or a failed connect. A later log-in to the same channel
// replaces the registration. Only this module writes the terminal-state table: 0 while connecting
// and after a close, 1 when the log-in command answers an error, 3 / 2 / 4 from the log-in reply, 6
// on channel 0 after a password change.
//
// The SDK keeps no terminal password: "rememberPwd" is stored for the host, which remembers
// the password itself; a remembered password that proves wrong on channel 0 answers
// ERR_PASSWORD_CLEARED and the stored flag is cleared (ERR_INSERT_DATA_FAIL when the store did
// not take the cleared flag).
//
// A log-in and the host's own writes of a terminal's values (setTerminalInfo, setScreenInfo)
// make the terminal's row when it has none; what comes later (replies, the clearing of the
// flag, the logged-out flag) changes only a row that is still stored.
class TARSIC_EXPORT Login : public IModule {
public:
    Login(ITarsicRequester& requester, IDataManager& dataManager);
    // With the cloud client to use (tests).
    Login(
        ITarsicRequester& requester, IDataManager& dataManager, std::shared_ptr<IHttpHelper> cloud);
    ~Login() override;
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;

    // Request: ns::LoginData. At once: ERR_SN_IS_ILLEGAL for an empty "sn", ERR_ALREADY_LOGIN when
    // the channel is logged in already, 1 for a channel other than 0 and 1. Otherwise connects
    // (command 119), waits 500 ms after the connection stands and sends the log-in command (0); its
    // reply goes to the registered callback, ERR_CALLBACK_TIMEOUT when none comes within the reply
    // time-out.
    void loginTerminal(const std::string& json, ResultCallback callback);
    // Request: ns::DissConnectData. The transport's answer (0, "DisConnectSuccess"), or
    // ERR_TCP_UNCONNECTED.
    void disconnectFromTerminal(const std::string& json, ResultCallback callback);
    // Ends the cloud-account sign-in: (0, {"code":0,"data":"Success"}) when one is stored,
    // else (500, its text as JSON); ERR_DELETE_DATA_FAIL (in both places) when the stored sign-in
    // could not be removed. On the calling thread.
    void logOut(ResultCallback callback);
    // Request: ns::ChangePasswordWithSN; command 18, operation 1; the terminal's reply.
    void changePassWord(const std::string& json, ResultCallback callback);

    // Reads of a logged-in terminal ({"sn"}); the reply passes unchanged (ERR_CALLBACK_TIMEOUT when
    // none comes within the reply time-out) and, when it reads as its record, is stored in the
    // terminal's row (firmwareInfo, productInfo, configInfo and version, installedPackageVersions).
    void getFirmwareInfos(const std::string& json, ResultCallback callback);
    void getProductInfo(const std::string& json, ResultCallback callback);
    void getconfiguration(const std::string& json, ResultCallback callback);
    // Request: ns::PackageInfoWithSN; sends its ns::PackageInfo.
    void getInstalledPackageVersions(const std::string& json, ResultCallback callback);

    // The local records, answered on the calling thread.
    // ns::GetValueWithSN with "type" "getSystemInfo": (0, the stored system settings as
    // ns::mosaicInfo JSON); any other type ERR_UNKNOWN_TYPE.
    void getTerminalInfo(const std::string& json, ResultCallback callback);
    // ns::InsertValueWithSN: stores "value" in the terminal's column named "type" (a terminal
    // column other than sn and password); (0, "Success"), ERR_SN_IS_ILLEGAL without "sn",
    // ERR_UNKNOWN_TYPE for another type, ERR_INSERT_DATA_FAIL when the store did not take it.
    void setTerminalInfo(const std::string& json, ResultCallback callback);
    // ns::DelValueWithSN: "clearPassWord" clears the remembered flag (and any password text),
    // "deleteTerminal" deletes the terminal's row; (0, "Success"), ERR_SN_IS_ILLEGAL without "sn",
    // ERR_UNKNOWN_TYPE for another type, ERR_DELETE_DATA_FAIL when the row could not be deleted
    // or the flag not cleared.
    void delTerminalInfo(const std::string& json, ResultCallback callback);
    // A JSON array of terminal descriptions: stores each one's "screenMosaicInfo", all in one
    // change; ERR_INSERT_DATA_FAIL when the store did not take them (none is stored then).
    void setScreenInfo(const std::string& json, ResultCallback callback);
    // ns::mosaicInfo: merges the keys present into the stored system settings;
    // ERR_INSERT_DATA_FAIL when the store did not take them.
    void setSystemInfo(const std::string& json, ResultCallback callback);

    // Cloud account calls to the request's "node": "/Rest/Code" and "/Rest/Logon".
    void getVerifyCode(const std::string& json, ResultCallback callback);
    void loginCumora(const std::string& json, ResultCallback callback);
    void registerCumora(const std::string& json, ResultCallback callback);

    // The pause between a connection standing and the log-in command.
    static constexpr int connectSettleMs = 500;
    // Setting: how long the log-in command's reply is awaited before ERR_CALLBACK_TIMEOUT.
    static constexpr const char* replyTimeoutKey = "loginReplyTimeoutMs";
    static constexpr int replyTimeoutDefaultMs = 8000;

    struct Shared;

private:
    void terminalRead(
        const std::string& json, ResultCallback callback, unsigned short what, bool packagePayload);
    void cloudCall(const std::string& json, ResultCallback callback, int kind);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<IHttpHelper> m_cloud;
};
