/*
 * Ties the service, USB, archive, feedback and log records to their JSON keys, with the same
 * absence rule for all but Enable.
 */
#include "records/terminalservice/terminalservicerecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(ServiceName, absentFails, NS_FIELD(serviceName, optional));

NS_RECORD(SerciveData, absentFails, NS_FIELD(sn, optional), NS_FIELD(taskInfo, optional));

NS_RECORD(UninstalllAppInfo, absentFails, NS_FIELD(sn, required), NS_FIELD(packageName, required));

// With absentAsNull a missing "enable" is read as null, which a boolean rejects. An empty object
// therefore fails with a wrong-type error and not with the missing-key one.
NS_RECORD(Enable, absentAsNull, NS_FIELD(enable, required));

NS_RECORD(USBAuthenticData, absentFails, NS_FIELD(sn, required), NS_FIELD(taskInfo, required));

NS_RECORD(USBAuthenticInfo, absentFails, NS_FIELD(enable, optional), NS_FIELD(orderId, optional));

NS_RECORD(UnzipJsonContentData, absentFails, NS_FIELD(zipFilePaths, optional),
    NS_FIELD(dFileNames, optional));

NS_RECORD(UpLoadUserInfo, absentFails, NS_FIELD(platform, required), NS_FIELD(title, required),
    NS_FIELD(content, required), NS_FIELD(file, required), NS_FIELD(emailOrphone, required));

NS_RECORD(UploadTerminalLogData, absentFails, NS_FIELD(sn, required), NS_FIELD(fileName, required),
    NS_FIELD(filePath, required));
