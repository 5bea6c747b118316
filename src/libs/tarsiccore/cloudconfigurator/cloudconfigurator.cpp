#include "cloudconfigurator/cloudconfigurator.h"

#include "records/cloudbinding/cloudbindingrecords.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tcp/encswhat.h"

namespace {

constexpr unsigned short kUserNameEmpty = 65377;
constexpr unsigned short kPasswordEmpty = 65378;

unsigned short checkAccount(const ns::SetBindPlayer& request)
{
    if (request.playerInfo.username.empty())
        return kUserNameEmpty;
    if (request.playerInfo.password.empty())
        return kPasswordEmpty;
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

CloudConfigurator::CloudConfigurator(
    ITarsicRequester& requester, IDataManager& dataManager, IHttpHelper& httpHelper)
    : IModule(requester, dataManager)
    , m_httpHelper(httpHelper)
{
}

CloudConfigurator::~CloudConfigurator() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(CloudConfigurator, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(CloudConfigurator, __VA_ARGS__)
#include "cloudconfigurator/cloudconfiguratoroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
