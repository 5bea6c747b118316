#include "tarsiccoreassist/tarsiccoreassist.h"

TarsicCoreAssist::TarsicCoreAssist(
    ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient)
    : IModule(requester, dataManager)
    , m_ftpClient(ftpClient)
{
}

TarsicCoreAssist::~TarsicCoreAssist() = default;
