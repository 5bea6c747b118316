#pragma once

#include "ftp/iftpclient.h"
#include "tarsiccommon_global.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

// A pool of FTP clients, one per terminal serial number, so that transfers to several
// terminals run side by side. Every operation takes the pool's lock.
class TARSICCOMMON_EXPORT FtpHelper {
public:
    FtpHelper();
    ~FtpHelper();
    FtpHelper(const FtpHelper&) = delete;
    FtpHelper& operator=(const FtpHelper&) = delete;

    // The client stored under sn, or an empty pointer; the pool is not changed.
    const std::shared_ptr<IFtpClient> getClient(std::string sn);
    std::map<std::string, std::shared_ptr<IFtpClient>> getClients();
    // Keeps the client already stored under sn and drops the new one.
    void insertClient(std::string sn, std::shared_ptr<IFtpClient> client);
    bool isExitClient(std::string sn);
    // Removes the entry under sn; true when there was one.
    bool removeClient(std::string sn);

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<IFtpClient>> m_clients;
};
