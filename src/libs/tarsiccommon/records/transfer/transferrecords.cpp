/*
 * Binds the transfer records to JSON by field tables; ProgressWithStatus has a writer alone, so
 * its fields carry no read rule.
 */
#include "records/transfer/transferrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD_WRITER(ProgressWithStatus, NS_FIELD(m_curBytes, none), NS_FIELD(m_totalBytes, none),
    NS_FIELD(status, none));

NS_RECORD(QueryFileByType, absentFails, NS_FIELD(paths, optional), NS_FIELD(types, optional),
    NS_FIELD(pageIndex, optional), NS_FIELD(pageSize, optional));

NS_RECORD(ReadZipFileContent, absentFails, NS_FIELD(zipFilePaths, optional),
    NS_FIELD(zipFileContents, optional));

// Both keys must be present here, while the other readable records keep a member whose key is
// absent.
NS_RECORD(LogLinkData, absentFails, NS_FIELD(url, required), NS_FIELD(status, required));

NS_RECORD(RunningLogInfo, absentFails, NS_FIELD(generalUrl, optional), NS_FIELD(zipUrl, optional));
