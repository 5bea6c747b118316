/*
 * Asks Settings anew on each call; nothing is kept here.
 */
#include "transferpath/transferreplytimeout.h"

#include "settings/settings.h"

std::chrono::milliseconds TransferReplyTimeout::value()
{
    return std::chrono::milliseconds(Settings::boundMs(key, defaultMs));
}
