#include "appmanager/appmanager.h"

#include "records/appupdate/appupdaterecords.h"
#include "records/terminalservice/terminalservicerecords.h"
#include "records/updatepackage/updatepackagerecords.h"
#include "tarsiccommon/tarsiccommon.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"

namespace {

// The removal request is sent as the host wrote it; reading it only checks it.
std::string requestTextAsSent(const ns::UninstalllAppInfo&, const std::string& json)
{
    return json;
}

// The install command carries the SDK's own source and, for every task the host sent without a
// digest, the digest and size of the local file the task names.
std::string completedUpdateTasks(const ns::TarsicUpdateDataInfo& request, const std::string&)
{
    ns::TarsicUpdateData update = request.taskInfo;
    update.source = TarsicCoreCommon::getSource();
    TarsicCommon common;
    for (ns::TarsicUpdateTask& task : update.tasks) {
        if (!task.md5.empty())
            continue;
        task.md5 = common.getFileMD5(task.source);
        task.size = common.getSignalFileSize(task.source);
    }
    return oprow::compactJson(update);
}

} // namespace

AppManager::AppManager(ITarsicRequester& requester, IDataManager& dataManager)
    : QObject(nullptr)
    , FeatureModule(requester, dataManager)
{
}

#define TARSIC_OPERATIONS_MODULE AppManager
#define TARSIC_OPERATIONS_CHANNEL TCP_MODE_SYSSET
#define TARSIC_OPERATIONS "appmanager/appmanageroperations.def"
#include "operationtable/defineoperations.inc"
