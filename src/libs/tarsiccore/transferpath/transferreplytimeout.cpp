#include "transferpath/transferreplytimeout.h"

#include "settings/settings.h"

std::chrono::milliseconds TransferReplyTimeout::value()
{
    const long long ms = Settings::number(key, defaultMs);
    return std::chrono::milliseconds(ms > 0 ? ms : defaultMs);
}
