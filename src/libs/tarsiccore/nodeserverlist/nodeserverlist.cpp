#include "nodeserverlist/nodeserverlist.h"

NodeServerList::NodeServerList(
    ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper)
    : IModule(requester, dataManager)
    , m_httpHelper(httpHelper)
{
}

NodeServerList::~NodeServerList() = default;
