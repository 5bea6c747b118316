#include "listmanager/listmanager.h"

#include "records/programbuild/programbuildrecords.h"
#include "records/terminalcontrol/terminalcontrolrecords.h"
#include "tcp/encswhat.h"

namespace {

// A failed transfer is reported with the serial number itself as the data, not as JSON.
std::string serialNumberText(const std::string& sn, const std::string&)
{
    return sn;
}

// The play commands carry only the play list's identifier.
std::string playListIdentifier(const ns::PlayIdentifier& request, const std::string&)
{
    ns::Identifier identifier;
    identifier.identifier = request.identifier;
    return oprow::compactJson(identifier);
}

} // namespace

ListManager::ListManager(
    ITarsicRequester& requester, IDataManager& dataManager, IFtpClient& ftpClient)
    : IModule(requester, dataManager)
    , m_ftpClient(ftpClient)
{
}

ListManager::~ListManager() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(ListManager, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(ListManager, __VA_ARGS__)
#include "listmanager/listmanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
