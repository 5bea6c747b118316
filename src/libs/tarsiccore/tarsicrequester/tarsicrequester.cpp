#include "tarsicrequester/tarsicrequester.h"

#include "errortext/errortext.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccorecommon/tarsiccorecommon.h"
#include "tcp/encswhat.h"
#include "tcp/tcphelper.h"

namespace {
}

TarsicRequester::TarsicRequester()
    : m_tcpHelper(std::make_unique<TcpHelper>())
{
}

TarsicRequester::TarsicRequester(std::unique_ptr<ITcpHelper> transport)
    : m_tcpHelper(std::move(transport))
{
}

TarsicRequester::~TarsicRequester() = default;

void TarsicRequester::request(const TarsicRequestData& record, ResultCallback callback)
{
    const bool ungated = record.what == WHAT_LOGIN || record.what == WHAT_CONNECT
        || record.what == WHAT_DISCONNECT;
    if (!ungated && TarsicCoreCommon::terminalState(record.sn, record.tcpMode) != LoginedBySelf) {
        TLOG_WARN("TarsicRequester::request not logined sn={} what={} channel={}", record.sn,
            record.what, static_cast<int>(record.tcpMode));
        // On the caller's thread: an exception of the callback goes to the caller (the request
        // runner answers it).
        if (callback)
            callback(ERR_NOT_LOGINED, descriptionWithError(ERR_NOT_LOGINED).c_str());
        return;
    }
    // An empty callback drops the answer; the request is still sent.
    ResultCallback forward
        = [callback = std::move(callback)](unsigned short code, const char* text) {
              if (callback)
                  callback(code, text);
          };
    m_tcpHelper->request(record, std::move(forward));
}
