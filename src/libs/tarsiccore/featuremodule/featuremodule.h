#pragma once

#include "ftp/iftpclient.h"
#include "http/ihttphelper.h"
#include "imodule/imodule.h"
#include "tarsiccore_global.h"

// The shells of the feature modules, so that a module is its class declaration, its operation
// rows and the operations it writes by hand. A module inherits the constructor of its shell
// (`using FeatureModule::FeatureModule;`); modules are never copied or assigned.

// A module that reaches terminals and the local store only.
class TARSIC_EXPORT FeatureModule : public IModule {
public:
    FeatureModule(ITarsicRequester& requester, IDataManager& dataManager);
    ~FeatureModule() override;
    FeatureModule(const FeatureModule&) = delete;
    FeatureModule& operator=(const FeatureModule&) = delete;
};

// A module that also moves files with a terminal's FTP server.
class TARSIC_EXPORT FtpFeatureModule : public FeatureModule {
public:
    FtpFeatureModule(ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient);
    ~FtpFeatureModule() override;

protected:
    IFtpClient& m_ftpClient;
};

// A module that also calls the cloud services.
class TARSIC_EXPORT HttpFeatureModule : public FeatureModule {
public:
    HttpFeatureModule(
        ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper);
    ~HttpFeatureModule() override;

protected:
    IHttpHelper& m_httpHelper;
};
