#include "usermanager/usermanager.h"

#include "datamanager/tarsicfieldname.h"
#include "records/screen/screenrecords.h"
#include "tcp/encswhat.h"

namespace {

// The alias becomes the terminal's stored alias once the terminal has taken it.
struct StoreAliasOnSuccess {
    static std::string keep(const ns::ScreenUserInfo& request)
    {
        return request.userInfo.aliasName;
    }
    static void onReply(
        IDataManager& store, const std::string& sn, const std::string& alias, unsigned short code)
    {
        if (code == 0)
            store.setStringWithSN(sn, TarsicFieldName::aliasName, alias);
    }
};

} // namespace

UserManager::UserManager(ITarsicRequester& requester, IDataManager& dataManager)
    : IModule(requester, dataManager)
{
}

UserManager::~UserManager() = default;

#define TERMINAL_OPERATION(...) TARSIC_DEFINE_TERMINAL_OPERATION(UserManager, __VA_ARGS__)
#define TERMINAL_OPERATION_BUILT(...) TARSIC_DEFINE_BUILT_OPERATION(UserManager, __VA_ARGS__)
#include "usermanager/usermanageroperations.def"
#undef TERMINAL_OPERATION
#undef TERMINAL_OPERATION_BUILT
