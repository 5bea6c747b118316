#pragma once

#include "records/engine/recorddecl.h"

#include "records/common/commonrecords.h"

#include <cstdint>
#include <string>
#include <vector>

// Update requests and package descriptions offered to hosts. Their lists are read element by
// element from objects or from texts holding an object's JSON, and appended. Every record with
// a writer writes the keys it reads (ns::UpdateTask adds two it does not read, ns::CSUpdate
// leaves "isLocal" out); ns::Package and ns::Description are read only.

namespace ns {

// A condition of an update task; the wire key of the cron texts is "corn".
struct UpdateCondition {
    std::string start;
    std::vector<std::string> corn;
    std::string end;
};
NS_DECLARE_JSON(UpdateCondition);

// One package to install. "packageType" and "executionType" are written but not read.
struct UpdateTask {
    std::string packageType;
    std::string version;
    std::string executionType;
    std::string source;
    std::vector<UpdateCondition> conditions;
    std::int32_t size = 0;
    std::string md5;
    std::string updateType;
    bool startupAfterInstalled = false;
    bool startupAfterBoot = false;
    bool checkFeasibility = false;
};
NS_DECLARE_JSON(UpdateTask);

// An update request; "isLocal" is read but not written.
struct CSUpdate {
    std::string type;
    bool isLocal = false;
    Source source;
    std::vector<UpdateTask> tasks;
};
NS_DECLARE_JSON(CSUpdate);

// Where an update file lies and whether to update.
struct UpdateInfo {
    std::string upgradeFilePath;
    std::string workingDirectory;
    std::string version;
    bool isUpdate = false;
};
NS_DECLARE_JSON(UpdateInfo);

// A source and platform kind as a record of its own.
struct UpDateSource {
    std::int32_t type = 0;
    std::int32_t platform = 0;
};
NS_DECLARE_JSON(UpDateSource);

// One package identifier; read only.
struct Package {
    std::string identifier;
};
NS_DECLARE_READER(Package);

// A list of package identifiers; read only.
struct Description {
    std::vector<Package> packages;
};
NS_DECLARE_READER(Description);

} // namespace ns
