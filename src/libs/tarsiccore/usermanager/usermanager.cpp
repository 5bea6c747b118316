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

#define TARSIC_OPERATIONS_MODULE UserManager
#define TARSIC_OPERATIONS "usermanager/usermanageroperations.def"
#include "operationtable/defineoperations.inc"
