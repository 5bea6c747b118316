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

#define TARSIC_OPERATIONS_MODULE ListManager
#define TARSIC_OPERATIONS "listmanager/listmanageroperations.def"
#include "operationtable/defineoperations.inc"
