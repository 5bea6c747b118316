/*
 * Binds the video source structs to JSON, one macro entry for each struct with the fields it
 * carries. Structs the header declares as readable use NS_RECORD and mark each field required or
 * optional; the two written-only ones use NS_RECORD_WRITER and mark every field none. A field
 * added to a struct must also be listed here to travel in the JSON.
 */
#include "records/videosource/videosourcerecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(VideoSetData, absentFails, NS_FIELD(videoSource, required));

NS_RECORD(VideoSetRequset, absentFails, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD_WRITER(VideoSetTaskFor0x99, NS_FIELD(type, none), NS_FIELD(orderId, none),
    NS_FIELD(action, none), NS_FIELD(data, none));

NS_RECORD_WRITER(VideoSetRequestFor0x99, NS_FIELD(source, none), NS_FIELD(taskArray, none));

NS_RECORD(VedioCondition, absentFails, NS_FIELD(cron, optional), NS_FIELD(source, optional),
    NS_FIELD(enable, optional));

// Since conditions are appended, reading twice into the same object keeps the first set and adds
// the second.
NS_RECORD(VideoSourceInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(source, optional),
    NS_FIELD(videoMode, optional), NS_FIELD(videoSource, optional), NS_FIELD(isScale, optional),
    NS_FIELD(offsetX, optional), NS_FIELD(offsetY, optional),
    NS_FIELD(conditions, optional).appendTexts());

NS_RECORD(
    VideoSourceCtrlInfo, absentFails, NS_FIELD(sn, optional), NS_FIELD(videdSourceInfo, optional));

NS_RECORD(VideoStatusResponseData, absentFails, NS_FIELD(enable, required),
    NS_FIELD(isScale, required), NS_FIELD(offsetX, required), NS_FIELD(offsetY, required),
    NS_FIELD(videoMode, required), NS_FIELD(videoSource, required), NS_FIELD(orderId, required));

NS_RECORD(VideoStatusResponseTask, absentFails, NS_FIELD(action, required),
    NS_FIELD(errorCode, required), NS_FIELD(orderId, required), NS_FIELD(status, required),
    NS_FIELD(type, required), NS_FIELD(data, required));

NS_RECORD(VideoStatusResponseInfo, absentFails, NS_FIELD(taskArray, required));
