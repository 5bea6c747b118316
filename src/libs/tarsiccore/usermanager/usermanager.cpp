#include "usermanager/usermanager.h"

#include "datamanager/tarsicfieldname.h"
#include "errortext/errortext.h"
#include "records/screen/screenrecords.h"
#include "tcp/encswhat.h"

namespace {

// The alias becomes the terminal's stored alias once the terminal has taken it; a terminal
// deleted before the reply stays deleted. An alias the store did not take answers the store's
// failure.
struct StoreAliasOnSuccess {
    static std::string keep(const ns::ScreenUserInfo& request)
    {
        return request.userInfo.aliasName;
    }
    static unsigned short onReply(
        IDataManager& store, const std::string& sn, const std::string& alias, unsigned short code)
    {
        if (code != 0)
            return code;
        const IDataManager::StoreResult result
            = store.change("setUserInfo", [&](StoreChange& change) {
                  return change.changeTerminal(sn, {{TarsicFieldName::aliasName, alias}});
              });
        return result == IDataManager::StoreResult::failed
            ? static_cast<unsigned short>(ERR_INSERT_DATA_FAIL)
            : code;
    }
};

} // namespace

#define TARSIC_OPERATIONS_MODULE UserManager
#define TARSIC_OPERATIONS "usermanager/usermanageroperations.def"
#include "operationtable/defineoperations.inc"
