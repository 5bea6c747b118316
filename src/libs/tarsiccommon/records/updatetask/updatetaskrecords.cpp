#include "records/updatetask/updatetaskrecords.h"

#include "records/engine/recordengine.h"

// The lists of these records take each element from an object or from a text that holds an
// object's JSON, and append it. Apart from ns::CSUpdate, keys are read in ascending order.

NS_RECORD(UpdateCondition, absentFails, NS_FIELD(corn, optional), NS_FIELD(end, optional),
    NS_FIELD(start, optional));

NS_RECORD(UpdateTask, absentFails, NS_FIELD(checkFeasibility, optional),
    NS_FIELD(conditions, optional).appendTexts(), NS_FIELD(executionType, none),
    NS_FIELD(md5, optional), NS_FIELD(packageType, none), NS_FIELD(size, optional),
    NS_FIELD(source, optional), NS_FIELD(startupAfterBoot, optional),
    NS_FIELD(startupAfterInstalled, optional), NS_FIELD(updateType, optional),
    NS_FIELD(version, optional));

NS_RECORD(CSUpdate, absentFails, NS_FIELD(type, optional), NS_FIELD(isLocal, optional).noWrite(),
    NS_FIELD(source, optional), NS_FIELD(tasks, optional).appendTexts());

NS_RECORD(UpdateInfo, absentFails, NS_FIELD(isUpdate, optional),
    NS_FIELD(upgradeFilePath, optional), NS_FIELD(version, optional),
    NS_FIELD(workingDirectory, optional));

NS_RECORD(UpDateSource, absentFails, NS_FIELD(platform, optional), NS_FIELD(type, optional));

NS_RECORD_READER(Package, absentFails, NS_FIELD(identifier, optional));

NS_RECORD_READER(Description, absentFails, NS_FIELD(packages, optional).appendTexts());
