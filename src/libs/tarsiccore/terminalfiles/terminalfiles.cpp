#include "terminalfiles/terminalfiles.h"

#include "datamanager/tarsicfieldname.h"
#include "errortext/errortext.h"
#include "ftp/ftpclient.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccommon/tarsiccommon.h"
#include "updatehelper/remotecleanup.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <sys/stat.h>

namespace {

bool isLink(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isFolder(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

ns::FtpParam TerminalFiles::ftpParam(IDataManager& store, const std::string& sn)
{
    ns::FtpParam param;
    param.sn = sn;
    param.username = "admin";
    auto address = store.terminalFields(sn, {TarsicFieldName::ip, TarsicFieldName::ftpPort});
    param.hostIp = address[TarsicFieldName::ip];
    const std::string& port = address[TarsicFieldName::ftpPort];
    param.port = static_cast<std::int32_t>(std::strtol(port.c_str(), nullptr, 10));
    return param;
}

bool TerminalFiles::isPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

unsigned short TerminalFiles::targetIn(
    const std::string& folder, const std::string& name, std::string& target, std::string& why)
{
    if (!isPlainName(name)) {
        why = "file name leads outside the target folder: " + name;
        return ERR_UNSAFE_FILE_NAME;
    }
    if (folder.empty() || !isFolder(folder)) {
        why = descriptionWithError(ERR_DIR_NOT_EXIST);
        return ERR_DIR_NOT_EXIST;
    }
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += name;
    // A link placed under the target's name would send the data elsewhere (the side file is
    // made exclusively, so no link stands under its name).
    if (isLink(path)) {
        why = "target is a symbolic link: " + name;
        return ERR_UNSAFE_FILE_NAME;
    }
    target = std::move(path);
    return 0;
}

namespace {

using Transfer
    = void (FtpClient::*)(const ns::FtpParam&, std::function<void(unsigned short, const char*)>);

unsigned short stoppedCode(std::string& text)
{
    text = descriptionWithError(ERR_CURL_ABORTED_BY_CALLBACK);
    return ERR_CURL_ABORTED_BY_CALLBACK;
}

// beganWriting tells whether a put began writing the remote file.
unsigned short transferOnce(FtpClient& client, const std::function<bool()>& stopped,
    const ns::FtpParam& terminal, const std::string& remotePath, const std::string& localPath,
    Transfer transfer, std::string& text, bool& beganWriting)
{
    beganWriting = false;
    if (stopped && stopped())
        return stoppedCode(text);
    ns::FtpParam param = terminal;
    param.remotePath = remotePath;
    param.localPath = localPath;
    const int connected = client.connect(param);
    // A stop during the log-in: its failure reads as the stop.
    if (stopped && stopped()) {
        client.closeFtp();
        return stoppedCode(text);
    }
    if (connected != 0) {
        const TarsicError code = connected < 0 ? ERR_COMMON : curlResultCode(connected);
        text = descriptionWithError(code);
        TLOG_ERROR("TerminalFiles ftp connect failed, sn = {}, code = {}", terminal.sn, code);
        return code;
    }
    unsigned short result = ERR_COMMON;
    text = "no answer from the transfer";
    (client.*transfer)(param, [&](unsigned short code, const char* answer) {
        result = code;
        text = answer ? answer : "";
    });
    beganWriting = client.lastPutBeganWriting();
    client.closeFtp();
    return result;
}

} // namespace

unsigned short TerminalFiles::fetch(const ns::FtpParam& terminal, const std::string& remotePath,
    const std::string& localPath, std::string& text)
{
    FtpClient client;
    return fetchWith(client, {}, terminal, remotePath, localPath, text);
}

unsigned short TerminalFiles::upload(const ns::FtpParam& terminal, const std::string& localPath,
    const std::string& remotePath, std::string& text)
{
    FtpClient client;
    return uploadWith(client, {}, terminal, localPath, remotePath, text);
}

unsigned short TerminalFiles::fetchWith(FtpClient& client, const std::function<bool()>& stopped,
    const ns::FtpParam& terminal, const std::string& remotePath, const std::string& localPath,
    std::string& text)
{
    bool beganWriting = false;
    return transferOnce(
        client, stopped, terminal, remotePath, localPath, &FtpClient::get, text, beganWriting);
}

unsigned short TerminalFiles::uploadWith(FtpClient& client, const std::function<bool()>& stopped,
    const ns::FtpParam& terminal, const std::string& localPath, const std::string& remotePath,
    std::string& text)
{
    bool beganWriting = false;
    const unsigned short code = transferOnce(
        client, stopped, terminal, remotePath, localPath, &FtpClient::put, text, beganWriting);
    // A failed upload (a full disk on the terminal, a broken connection) may have left part of
    // the file under its name; it goes, so that nothing half stands there as if it were whole.
    // Not when the upload never began writing (a missing local file, a refused log-in, a data
    // connection that never came up before the STOR: the terminal's file is as it was) or the name
    // holds a control character (the client refused it, and it must not reach a command line).
    const bool plainText = std::none_of(remotePath.begin(), remotePath.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (code != 0 && beganWriting && plainText) {
        ns::FtpParam param = terminal;
        param.remotePath = remotePath;
        remotecleanup::removeRemoteFile(param, TarsicCommon().getFtpPassword(terminal.sn), stopped);
    }
    return code;
}

std::string TerminalFiles::lastPart(const std::string& remotePath)
{
    const auto slash = remotePath.find_last_of('/');
    return slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
}
