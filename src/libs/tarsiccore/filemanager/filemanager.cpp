/*
 * Turns a file request into a command for the terminal's second channel, with the request's data
 * as payload; the operations themselves are generated from the .def list.
 */
#include "filemanager/filemanager.h"

#include "records/files/filesrecords.h"
#include "tcp/encswhat.h"

namespace {

constexpr unsigned short WHAT_FILE = 2;

void fileOnChannel1(const std::string& json, PreparedRequest& out, IDataManager&)
{
    ns::FileManagerData request;
    oprow::readRequest(json, request);
    out.payload = oprow::compactJson(request.data);
    // Moving is fine here, as request is local and not read again.
    out.sn = std::move(request.sn);
    out.tcpMode = TCP_MODE_SYSSET;
}

} // namespace

#define TARSIC_OPERATIONS_MODULE FileManager
#define TARSIC_OPERATIONS "filemanager/filemanageroperations.def"
#include "operationtable/defineoperations.inc"
