// Calls zlInit and zlPing of the installed SDK and checks the answer; writes a line of its own
// through the SDK's log (the headers' inline code calls spdlog and fmt itself).
#include "exporttarsiccoreasync.h"
#include "records/login/loginrecords.h"
#include "spdlogger/spdlogger.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
std::string g_answer;
void onPing(unsigned short code, const char* data)
{
    g_answer = std::to_string(code) + " " + (data ? data : "");
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    if (zlInit(argv[1], "{\"company\":\"host\"}") != 0) {
        std::fprintf(stderr, "zlInit failed\n");
        return 1;
    }
    TLOG_INFO("host {} writes to the SDK's log", "program");
    zlPing(&onPing);
    // A record class of the SDK's own headers, written with its serialiser.
    ns::DissConnectData request;
    request.sn = "HOST";
    nlohmann::json text;
    ns::to_json(text, request);
    std::printf("ping: %s; record: %s\n", g_answer.c_str(), text.dump().c_str());
    return g_answer == "0 pong" && text.dump() == R"({"loginType":0,"sn":"HOST"})" ? 0 : 1;
}
