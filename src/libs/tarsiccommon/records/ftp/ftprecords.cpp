/*
 * Converts the FTP records to and from JSON. FtpFileInfo has hand-written functions because its
 * enum tag goes through a 64-bit integer, and FtpParam nests it as fileInfo; the others come from
 * field lists, with Progress written only.
 */
#include "records/ftp/ftprecords.h"

#include "records/engine/recordengine.h"
#include "records/keys/recordkeys.h"

void ns::from_json(const nlohmann::json& j, ns::FtpFileInfo& r)
{
    using ns::rec::Family;
    using ns::rec::Read;
    ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::fileName, r.fileName);
    // The 64-bit rule refuses a boolean and truncates a fraction; the tag keeps the low 32 bits.
    std::int64_t tag = 0;
    ns::rec::read<Read::required, Family::absentAsNull>(j, ns::keys::tag, tag);
    // For example 4294967298, which is 2^32 + 2, ends up as 2. Values without an enumerator, such
    // as 0, are kept as they are.
    r.tag = static_cast<FtpFileTag>(static_cast<std::int32_t>(tag));
}

void ns::to_json(nlohmann::json& j, const ns::FtpFileInfo& r)
{
    ns::rec::write(j, ns::keys::fileName, r.fileName);
    ns::rec::write(j, ns::keys::tag, static_cast<std::int32_t>(r.tag));
}
NS_APPEND_JSON_BY_TREE(FtpFileInfo);

NS_RECORD(FtpParam, absentAsNull, NS_FIELD(hostIp, required), NS_FIELD(port, required),
    NS_FIELD(username, required), NS_FIELD(sn, required), NS_FIELD(remotePath, required),
    NS_FIELD(localPath, required), NS_FIELD(fileInfo, required));

NS_RECORD(FileInfo, absentAsNull, NS_FIELD(name, optional), NS_FIELD(size, optional));

NS_RECORD(FileInfos, absentAsNull, NS_FIELD(fileInfos, optional));

NS_RECORD_WRITER(Progress, NS_FIELD(m_curBytes, none), NS_FIELD(m_totalBytes, none));
