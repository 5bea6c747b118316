/*
 * Constructors pass the requester and data manager down to IModule; the FTP and HTTP shells also
 * keep their client as a reference, not owned, so it must outlive the module built on it.
 */
#include "featuremodule/featuremodule.h"

FeatureModule::FeatureModule(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

FeatureModule::~FeatureModule() = default;

FtpFeatureModule::FtpFeatureModule(
    ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient)
    : FeatureModule(requester, dataManager)
    , m_ftpClient(ftpClient)
{
}

FtpFeatureModule::~FtpFeatureModule() = default;

HttpFeatureModule::HttpFeatureModule(
    ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper)
    : FeatureModule(requester, dataManager)
    , m_httpHelper(httpHelper)
{
}

HttpFeatureModule::~HttpFeatureModule() = default;
