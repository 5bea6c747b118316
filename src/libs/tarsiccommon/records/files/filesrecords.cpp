/*
 * Maps the file-name, path-list, file-manager, search and download structs to JSON. Only FileName
 * and FilePath can be read without their key; the other records require all of theirs.
 */
#include "records/files/filesrecords.h"

#include "records/engine/recordengine.h"

NS_RECORD(FileName, absentAsNull, NS_FIELD(fileName, optional));

NS_RECORD(FilePath, absentAsNull, NS_FIELD(filePath, optional));

NS_RECORD(FileManagerData, absentAsNull, NS_FIELD(sn, required), NS_FIELD(data, required));

NS_RECORD(AllFiles, absentAsNull, NS_FIELD(files, required));

NS_RECORD(DownloadFileInfo, absentAsNull, NS_FIELD(path, required), NS_FIELD(fileName, required),
    NS_FIELD(size, required), NS_FIELD(localPath, required));

NS_RECORD(DownloadFileInfos, absentAsNull, NS_FIELD(data, required));

// remotePathsAndFileNames is a map, so in JSON it is an object such as {"/a/b.log": "b.log"}. Each
// terminal path can occur once, and iteration follows path order, not the order sent.
NS_RECORD(DownLoadFiles, absentAsNull, NS_FIELD(sn, required),
    NS_FIELD(downLoadDirectoryPath, required), NS_FIELD(remotePathsAndFileNames, required),
    NS_FIELD(fileType, required));

NS_RECORD(DownLoadFilesResult, absentAsNull, NS_FIELD(path, required),
    NS_FIELD(isDownloadSuccess, required));

NS_RECORD(DownLoadFilesResultData, absentAsNull, NS_FIELD(data, required));

NS_RECORD(GetAvailableStorageDataInfo, absentAsNull, NS_FIELD(sn, required));

NS_RECORD(
    GetPlaylogPathResponse, absentAsNull, NS_FIELD(logList, required), NS_FIELD(url, required));
