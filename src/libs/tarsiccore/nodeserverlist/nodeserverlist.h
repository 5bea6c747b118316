#pragma once

#include "http/ihttphelper.h"
#include "imodule/imodule.h"
#include "tarsiccore_global.h"

#include <string>

// The stored list of cloud node servers: the lists kept in the local store, merged with the
// cloud's list by language. Its operations ask no terminal.
class TARSIC_EXPORT NodeServerList : public IModule {
public:
    NodeServerList(ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper);
    ~NodeServerList() override;
    NodeServerList(const NodeServerList&) = delete;
    NodeServerList& operator=(const NodeServerList&) = delete;

private:
    IHttpHelper& m_httpHelper;
};
