/* A C host built with the flags of the installed pkg-config file. */
#include "exporttarsiccoreasync.h"

#include <stdio.h>
#include <string.h>

static int g_pong = 0;
static void on_ping(unsigned short code, const char* data)
{
    g_pong = code == 0 && data && strcmp(data, "pong") == 0;
}

int main(int argc, char* argv[])
{
    if (argc != 2 || zlInit(argv[1], "{}") != 0)
        return 1;
    zlPing(on_ping);
    printf("c host ping: %s\n", g_pong ? "pong" : "no answer");
    return g_pong ? 0 : 1;
}
