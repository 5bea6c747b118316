#pragma once

#include "errortext/errortext.h"
#include "records/ftp/ftprecords.h"
#include "tarsiccommon_global.h"

#include <functional>

// File transfer to and from a terminal's FTP server. get and put block their caller until the
// transfer ends and answer once through the callback, on the caller's thread, with a
// TarsicError code; the progress getters and terminatePut may be called from other threads
// meanwhile. Owners hold a client as std::shared_ptr<IFtpClient>.
class TARSICCOMMON_EXPORT IFtpClient {
public:
    IFtpClient() = default;
    IFtpClient(const IFtpClient&) = default;
    IFtpClient(IFtpClient&&) = default;
    IFtpClient& operator=(const IFtpClient&) = default;
    IFtpClient& operator=(IFtpClient&&) = default;

    // Downloads param.remotePath to param.localPath: (0, "Success") or (code, its text).
    virtual void get(
        const ns::FtpParam& param, std::function<void(unsigned short, const char*)> callback)
        = 0;
    // Uploads param.localPath to param.remotePath, creating missing remote folders: (0, the
    // parameter record as compact JSON) or (code, its text).
    virtual void put(
        const ns::FtpParam& param, std::function<void(unsigned short, const char*)> callback)
        = 0;
    // Ends the running transfer of this client (upload or download) with
    // ERR_CURL_ABORTED_BY_CALLBACK; every later get or put answers the same without reaching
    // the server until the next connect starts a new run.
    virtual void terminatePut() = 0;
    virtual ns::Progress getUploadProgress() = 0;
    virtual ns::Progress getDownloadProgress() = 0;
    // The plain files of the remote folder param.remotePath with their sizes; an empty list
    // when the listing fails. The listing is kept in memory: param.localPath is not used.
    virtual ns::FileInfos getFileLists(const ns::FtpParam& param) = 0;
    // The same, with the listing's outcome: 0; ERR_CURL_WRITE_ERROR when the listing could not
    // be kept (larger than the client's bound) or ERR_CURL_OUT_OF_MEMORY; otherwise the
    // curlResultCode of a listing that the server refused (a folder that is not there) or
    // that broke off. files is empty unless the answer is 0.
    virtual TarsicError listFiles(const ns::FtpParam& param, ns::FileInfos& files) = 0;
    // Logs in to the terminal param names (address, port, user, serial number). 0 when
    // connected (or already connected to that terminal; a log-in to another one is replaced),
    // -1 when no transfer handle could be made, otherwise libcurl's code of the failed log-in
    // probe.
    virtual int connect(const ns::FtpParam& param) = 0;
    virtual void closeFtp() = 0;
    // Whether the last put of this client began writing the remote file: the server accepted
    // its STOR or bytes of it moved. Only then can a failed put have changed what stood under
    // the name, so only then may a clean-up remove it; a put that failed before (no data
    // connection, a stop, a refused log-in) left the terminal's file as it was.
    virtual bool lastPutBeganWriting() = 0;

protected:
    // Not virtual: clients are destroyed through the owner that made them (make_shared of the
    // concrete class), never through this interface.
    ~IFtpClient() = default;
};
