#include "cloudconfigurator/cloudconfigurator.h"

#include "errortext/errortext.h"
#include "records/cloudbinding/cloudbindingrecords.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tcp/encswhat.h"

namespace {

unsigned short checkAccount(const ns::SetBindPlayer& request)
{
    if (request.playerInfo.username.empty())
        return ERR_BINDING_USERNAME_EMPTY;
    if (request.playerInfo.password.empty())
        return ERR_BINDING_PASSWORD_EMPTY;
    return 0;
}

// The first player's identifier carries the player's name, percent-encoded, after "##".
std::string bindingWithPlayerName(const ns::SetBindPlayer& request, const std::string&)
{
    ns::SetBindPlayerInfo binding = request.playerInfo;
    std::vector<ns::BindPlayerPlayerList>& players = binding.data.playerList;
    if (!players.empty())
        players.front().identifier += "##" + TarsicCommon().stringUnicode(players.front().name);
    return oprow::compactJson(binding);
}

} // namespace

#define TARSIC_OPERATIONS_MODULE CloudConfigurator
#define TARSIC_OPERATIONS "cloudconfigurator/cloudconfiguratoroperations.def"
#include "operationtable/defineoperations.inc"
