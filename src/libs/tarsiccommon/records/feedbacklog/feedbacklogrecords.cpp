/*
 * Maps the feedback upload, the service reply, the stop switch and the log request to JSON. The
 * two upload records get a writer only; the others are both read and written.
 */
#include "records/feedbacklog/feedbacklogrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD_WRITER(AttachedsInfo, NS_FIELD(type, none), NS_FIELD(dir, none));

NS_RECORD_WRITER(FeedBackUploadInfo, NS_FIELD(description, none), NS_FIELD(contact, none),
    NS_FIELD(attacheds, none));

// With all three keys optional, an empty reply reads as status 0.
NS_RECORD(FeedBackResult, absentAsNull, NS_FIELD(logid, optional), NS_FIELD(status, optional),
    NS_FIELD(data, optional));

NS_RECORD(FeedBackState, absentAsNull, NS_FIELD(state, optional));

NS_RECORD(DownloadTerminalLogData, absentAsNull, NS_FIELD(sn, required),
    NS_FIELD(fileName, required), NS_FIELD(filePath, required));
