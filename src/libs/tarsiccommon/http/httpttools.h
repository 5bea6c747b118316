#pragma once

#include "errortext/errortext.h"
#include "records/cloud/cloudrecords.h"
#include "records/feedback/feedbackrecords.h"
#include "records/ftp/ftprecords.h"
#include "requester/itarsicrequester.h"
#include "tarsiccommon_global.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

class HttpTransferContext;

// One field of a multipart form of httptTools::httpUpload: a plain value, or (isFile) the path
// of a local file whose content is sent under the field's name. A file part with a descriptor
// (open for reading, kept open by the caller through the call) sends that file's content from
// its start, named by the text after value's last "/": nothing is opened by name.
struct uploadContent {
    std::string value;
    bool isFile = false;
    int descriptor = -1;
};

// The one place of the SDK where HTTP requests are made, over libcurl. Blocking calls run one
// transfer on the calling thread; the asynchronous calls copy their arguments, run the blocking
// call on a worker thread of this object and answer once through the callback on that thread.
//
// Every request: a fresh handle, http and https only (an address without a scheme goes over
// https), redirects not followed, https with the server's certificate and host name verified
// against the system's certificate store. An HTTP error status is a completed transfer whose
// body is the reply; only the download to a file refuses every status but 200 and 206
// (ERR_CURL_HTTP_RETURNED_ERROR), so that an error page or a redirect's page never becomes the
// file.
//
// The address of a storage grant (the object-storage form posts, httpGrantUpload) is a service's
// reply, not a setting: it may name plain http only when the service that gave the grant is set
// to plain http; otherwise it is refused before anything is sent (CURLE_UNSUPPORTED_PROTOCOL,
// answered by the workers as ERR_CURL_UNSUPPORTED_PROTOCOL). The form posts' grants come from the
// feedback service (feedbackServiceUrl). A reply body held in memory is bounded by the setting
// "httpReplyMaxBytes" (64 MiB): a request whose reply declares or reaches more ends with
// CURLE_FILESIZE_EXCEEDED (the posts on a worker answer it as curlResultCode,
// ERR_CURL_FILESIZE_EXCEEDED); downloads to a file have no such bound. Host names under the
// reserved domain ".invalid" fail as unresolvable without any look-up.
//
// Each object has a transfer context: its switch (stopUploadFile), its stop and its progress.
// An object made by newRun() is one run of its own: terminateRun() and the run's progress reach
// only the file transfers started through it, so runs that overlap (one per terminal, a
// feedback, a package download) never stop each other or read each other's bytes. Beside them
// the process keeps the progress of the latest file transfer of any run (getUploadProgress,
// getDownloadProgress), and stopHttpOperate() aborts every file transfer running at that moment,
// which is also what terminateRun() does on an object that is no run. Destroying an object
// aborts its running workers (and those of the runs made from it) and waits for them;
// endTransfers() aborts the same transfers, and the blocking ones of another thread, without
// waiting, for an owner that ends while its thread is inside a transfer.
class TARSICCOMMON_EXPORT httptTools {
public:
    httptTools();
    httptTools(const httptTools& other);
    httptTools& operator=(const httptTools& other);
    ~httptTools();

    // POST of the body unchanged; 5 s (feedback: 10 s) in all.
    static CURLcode HttpPost(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, std::string& reply);
    static CURLcode HttpFeedBackPost(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, std::string& reply);
    // GET into the reply text, no headers, 5 s to connect.
    static CURLcode HttpGet(const std::string& url, std::string& reply, int timeoutSeconds);
    // GET with header lines; 5 s to connect, 10 s in all. False on a transfer error.
    bool HttpGet(const std::string& url, const std::list<std::string>& headers,
        const std::string& unused, std::string& reply);
    // Download into a local file, resuming at the size the file already has (Range request).
    // The bytes go to a side file of this download (SideFile), which takes the name by one
    // rename once whole; a failed or stopped download leaves the name as it was. Only a 200
    // (or a 206 to the Range request) brings the file: any other status (a redirect, 204, 304,
    // an error) is ERR_CURL_HTTP_RETURNED_ERROR. 0 on success; ERR_DIR_NOT_EXIST the parent folder
    // cannot be made; ERR_LOCAL_FILE_OPEN_FAILED the file cannot be opened; ERR_HTTP_HANDLE_FAILED
    // no transfer handle; curlResultCode(libcurl's code) otherwise (ERR_CURL_ABORTED_BY_CALLBACK
    // stopped, ERR_CURL_OPERATION_TIMEDOUT time-out).
    static TarsicError HttpGet(const std::string& url, const std::string& localPath);
    // The same as a transfer of this object's run.
    TarsicError downloadFile(const std::string& url, const std::string& localPath);

    // The object-storage form: OSSAccessKeyId, policy, signature, callback, key, then the file.
    // HttpFilePost gives up after 3600 s, HttpLogFilePost never; both below 1 byte/s for 60 s.
    // A completed post that the storage answers with a status other than 2xx is
    // CURLE_HTTP_RETURNED_ERROR (the storage did not keep the file); the reply holds its body.
    CURLcode HttpFilePost(const std::string& url, const std::list<std::string>& headers,
        const ns::UploadInfoOSS& info, std::string& reply);
    CURLcode HttpLogFilePost(const std::string& url, const std::list<std::string>& headers,
        const ns::UploadInfoOSS& info, std::string& reply);
    // A multipart form of the map's plain fields in key order, then at most one file part (the
    // last file entry in key order). False on a transfer error.
    bool httpUpload(const std::string& url, const std::list<std::string>& headers,
        const std::map<std::string, uploadContent>& form, std::string& reply);
    // The same, also giving the reply's HTTP status (0 when the transfer did not complete).
    bool httpUpload(const std::string& url, const std::list<std::string>& headers,
        const std::map<std::string, uploadContent>& form, std::string& reply, long& httpStatus);
    // httpUpload to the address of a storage grant that the service at serviceUrl (the address
    // the grant was fetched from) gave; see the class comment for its scheme.
    bool httpGrantUpload(const std::string& url, const std::string& serviceUrl,
        const std::list<std::string>& headers, const std::map<std::string, uploadContent>& form,
        std::string& reply, long& httpStatus);
    // True when a GET of the feedback service's "/app/getToken" completes (any status).
    bool httpCheckNetwork();

    // Asynchronous forms, each on a worker thread of this object.
    void AsynHttpPost(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback);
    void AsynHttpFeedBackPost(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, ResultCallback callback);
    // Up to three attempts of 5 s, 500 ms apart.
    void AsynHttpGet(const std::string& url, ResultCallback callback);
    // One object-storage form post per attachment; ERR_MEDIA_UPLOADING after each file sent.
    void AsynHttpFilePost(const std::string& url, const std::list<std::string>& headers,
        const ns::FeedBackInfo& feedback, const ns::GetOssUploadAuthInfoResponse& auth,
        const std::string& keyPrefix, ResultCallback callback);
    // HttpLogFilePost on a worker: (libcurl's code, the reply text); a refused scheme or a
    // storage's refusal answer their kCurlCodeBase + code with its text.
    void AsynHttpLogFilePost(const std::string& url, const std::list<std::string>& headers,
        const ns::UploadInfoOSS& info, ResultCallback callback);

    // An object of a run of its own that shares this object's workers (this object must outlive
    // it). Its switch starts true, its progress at 0.
    httptTools newRun() const;

    // The latest file transfer of the process.
    static ns::Progress getUploadProgress();
    static ns::Progress getDownloadProgress();
    // The latest file transfer of this run (of the process for an object that is no run).
    ns::Progress runUploadProgress() const;
    ns::Progress runDownloadProgress() const;
    // True lets the asynchronous posts of this object run; false makes them answer
    // ERR_FEEDBACK_STOP_UPLOAD.
    void stopUploadFile(bool flag);
    // Aborts this run's running file transfer and those it starts later (ERR_CURL_ABORTED_BY_
    // CALLBACK, from the download to file its 2020 + code); on an object that is no run, the
    // same as stopHttpOperate().
    void terminateRun();
    // Aborts the downloads to file and object-storage posts running in the process now; a
    // transfer that starts later is not affected.
    static void stopHttpOperate();
    // Any thread: every transfer of this object and of the runs made from it ends once the
    // grace has passed (at once without one), the blocking ones of the thread using it included
    // (ERR_CURL_ABORTED_BY_CALLBACK, a failed call), and every later one ends then too. A
    // transfer whose answer comes within the grace completes; a silent peer holds it no longer.
    void endTransfers(std::chrono::milliseconds grace = std::chrono::milliseconds(0));
    // The grace an owner that ends gives the transfer under way (a post whose answer is on its
    // way is not sent twice).
    static constexpr std::chrono::milliseconds endingGrace {3000};

    // The address httpCheckNetwork probes: "https://" + setting "feedbackHost" + "/app/getToken".
    static std::string checkNetworkUrl();
    // An address of the feedback service: "https://" + setting "feedbackHost" (a value that
    // names its scheme, "http://" or "https://", is used as it is) + path.
    static std::string feedbackServiceUrl(const std::string& path);
    // The object-storage form that a storage authorisation allows for the local file under key.
    static ns::UploadInfoOSS storageForm(const ns::GetOssUploadAuthInfoResponseData& grant,
        const std::string& key, const std::string& file);

private:
    struct Shared;
    friend struct HttpTransfer; // the transfer steps shared by the blocking and worker calls
    explicit httptTools(std::shared_ptr<Shared> shared);
    static TarsicError download(
        const std::string& url, const std::string& localPath, HttpTransferContext& run);
    void startWorker(
        ResultCallback callback, std::function<void(Shared&, const ResultCallback&)> body);
    // A post on a worker that m_stop can refuse. A feedback post also answers a refused
    // connection as the network's failure and its time-out with its own code.
    void startPost(const std::string& url, const std::list<std::string>& headers,
        const std::string& body, long timeoutSeconds, bool feedback, ResultCallback callback);

    static std::size_t receive_data(char* data, std::size_t size, std::size_t count, void* reply);
    static std::size_t my_write_func(char* data, std::size_t size, std::size_t count, void* file);
    static int progressCallback(void* context, curl_off_t downloadTotal, curl_off_t downloaded,
        curl_off_t uploadTotal, curl_off_t uploaded);

    // The abort switch of the workers and the workers (shared with the runs made from it).
    std::shared_ptr<Shared> m_shared;
    // The switch, stop and progress of this object's transfers.
    std::shared_ptr<HttpTransferContext> m_run;
    bool m_ownRun = false; // made by newRun()
};
