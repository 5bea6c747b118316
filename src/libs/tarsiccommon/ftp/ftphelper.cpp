/*
 * Maps each serial number to one shared client, with every access to the map under the pool's
 * mutex. Callers receive shared pointers, so a client they hold outlives its entry.
 */
#include "ftp/ftphelper.h"

#include "spdlogger/spdlogger.h"

FtpHelper::FtpHelper() = default;

FtpHelper::~FtpHelper()
{
    TLOG_INFO("FtpHelper::~FtpHelper()");
    // Declared outside the locked block, so the clients whose last owner is the pool are destroyed
    // after the mutex is released.
    std::map<std::string, std::shared_ptr<IFtpClient>> clients;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clients.swap(m_clients);
    }
}

const std::shared_ptr<IFtpClient> FtpHelper::getClient(std::string sn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_clients.find(sn);
    return it == m_clients.end() ? nullptr : it->second;
}

std::map<std::string, std::shared_ptr<IFtpClient>> FtpHelper::getClients()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients;
}

void FtpHelper::insertClient(std::string sn, std::shared_ptr<IFtpClient> client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clients.emplace(std::move(sn), std::move(client));
}

bool FtpHelper::isExitClient(std::string sn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients.count(sn) != 0;
}

bool FtpHelper::removeClient(std::string sn)
{
    std::shared_ptr<IFtpClient> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_clients.find(sn);
        if (it == m_clients.end())
            return false;
        // Moving the pointer out first leaves an empty one for erase, so no client is destroyed
        // while the lock is held.
        removed = std::move(it->second);
        m_clients.erase(it);
    }
    return true; // the client goes here, outside the lock, if this was its last owner
}
