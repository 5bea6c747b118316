/*
 * Binds the program transfer messages to their JSON keys, one table per record. Each field is
 * marked as required, so that reading fails without it, or as optional, so that an absent key
 * leaves the member alone. Records used inside others, such as the solutions in a transfer, are
 * read and written through their own tables.
 */
#include "records/programtransfer/programtransferrecords.h"

#include "records/engine/recordengine.h"

// Both keys are required here, although StartTransferProgram may leave out the whole record: once
// it is given, it must be complete.
NS_RECORD(SendProgramFilePaths, absentFails, NS_FIELD(programPath, required),
    NS_FIELD(mediasPath, required));

// The two play flags also take numbers, whose fraction is dropped before the comparison with 0:
// 2.5 gives true and 0.9 gives false.
NS_RECORD(StartTransferProgram, absentFails, NS_FIELD(sn, optional), NS_FIELD(iconPath, optional),
    NS_FIELD(iconName, optional), NS_FIELD(sendProgramFilePaths, optional),
    NS_FIELD(programName, optional), NS_FIELD(deviceIdentifier, optional),
    NS_FIELD(startPlayAfterTransferred, optional).numberAsBool(),
    NS_FIELD(insertPlay, optional).numberAsBool(), NS_FIELD(localFontPath, optional),
    NS_FIELD(fonts, optional));

NS_RECORD(StopFunctionData, absentFails, NS_FIELD(sn, required), NS_FIELD(type, required));

NS_RECORD(
    StopProgramTransfer, absentFails, NS_FIELD(sn, optional), NS_FIELD(programName, optional));

NS_RECORD(StopUpdateInfo, absentFails, NS_FIELD(sn, optional));

NS_RECORD(
    TransferFileInfo, absentFails, NS_FIELD(bytesSent, optional), NS_FIELD(bytesTotal, optional));

NS_RECORD(Solutions, absentFails, NS_FIELD(name, optional), NS_FIELD(identifier, optional));

NS_RECORD(TransferProgram, absentFails, NS_FIELD(deviceIdentifier, optional),
    NS_FIELD(totalSize, optional), NS_FIELD(type, optional), NS_FIELD(source, optional),
    NS_FIELD(local, optional), NS_FIELD(solutions, optional));

NS_RECORD(
    TransferProgramInfo, absentFails, NS_FIELD(sn, optional), NS_FIELD(transferProgram, optional));

// A partial answer such as {"statusCode":3} is accepted without the other four keys.
NS_RECORD(AppliedInfos, absentAsNull, NS_FIELD(name, optional), NS_FIELD(identifier, optional),
    NS_FIELD(uploadUrl, optional), NS_FIELD(statusCode, optional), NS_FIELD(source, optional));

NS_RECORD(DirectoryInfos, absentAsNull, NS_FIELD(type, optional), NS_FIELD(availableSize, optional),
    NS_FIELD(criticalSize, optional), NS_FIELD(directoryUrl, optional),
    NS_FIELD(reserveSize, optional), NS_FIELD(totalSize, optional));

// The spelling "canTranster" is the key in the exchanged JSON, so correcting it here would break
// the reading of the answer.
NS_RECORD(TransferProgramResponseData, absentFails, NS_FIELD(canTranster, optional),
    NS_FIELD(uploadMediaUrl, optional), NS_FIELD(appliedInfos, optional),
    NS_FIELD(directoryInfos, optional));

NS_RECORD(SolutionFileInfo, absentFails, NS_FIELD(fileName, optional), NS_FIELD(md5, optional));

NS_RECORD(SourceInfo, absentFails, NS_FIELD(type, optional), NS_FIELD(platform, optional));

NS_RECORD(TaskItem, absentFails, NS_FIELD(id, optional), NS_FIELD(name, optional),
    NS_FIELD(layout, optional), NS_FIELD(zOrder, optional));

NS_RECORD(SignalFilePath, absentFails, NS_FIELD(filePath, required));

NS_RECORD(Type, absentFails, NS_FIELD(type, required));

// Only a writer exists for the signature, so its fields carry no rule for absent keys.
NS_RECORD_WRITER(Sign, NS_FIELD(sign, none), NS_FIELD(time, none));
