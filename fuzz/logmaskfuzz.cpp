// The log's preparation of texts from hosts and peers: the mask never fails, a JSON text comes
// back as JSON, a request that is not JSON is told by its length alone, and the escaped, capped
// form of any bytes is one well-formed UTF-8 line without control bytes and within its cap.

#include "logmask/logmask.h"
#include "logmask/logtext.h"
#include "utf8text/utf8text.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string masked = LogMask::maskSecrets(text);
    if (LogMask::mayHoldSecret(text) && nlohmann::json::accept(text)) {
        const auto doc = nlohmann::json::parse(text, nullptr, false);
        if ((doc.is_object() || doc.is_array()) && !nlohmann::json::accept(masked))
            std::abort();
    }
    const std::string request = LogMask::maskRequest(text);
    if (!nlohmann::json::accept(text)
        && request.rfind(std::string(LogMask::mask) + " (" + std::to_string(size) + " bytes", 0)
            != 0)
        std::abort();
    for (const std::string& shown : {LogText::network(text), LogText::maskedNetwork(text),
             LogText::maskedRequest(text), LogText::answer(text), LogText::parseError(text)}) {
        if (!Utf8Text::isWellFormed(shown) || shown.size() > LogText::networkCap + 40)
            std::abort();
        for (const char c : shown) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F)
                std::abort();
        }
    }
    LogMask::withoutQueries(text);
    return 0;
}
