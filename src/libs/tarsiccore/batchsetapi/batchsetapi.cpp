/*
 * Runs a single-terminal operation for each serial in a host request and joins the answers into
 * one reply. Each public method picks the operation through singleOf and hands it to runBatch,
 * which sends one request per serial. The answers meet in a shared BatchState, and whichever comes
 * last calls the host. The batch itself reports code 0; each terminal's own code is in the list.
 */
#include "batchsetapi/batchsetapi.h"

#include "errortext/errortext.h"
#include "login/login.h"
#include "operationtable/terminaloperation.h"
#include "records/account/accountrecords.h"
#include "screenconfiguration/screenconfiguration.h"
#include "spdlogger/spdlogger.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccorecommon/tarsiccorecommon.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Single = std::function<void(const std::string& json, ResultCallback callback)>;

// The terminals' answers, collected until the last one.
struct BatchState {
    // Guards result and answer, as terminals may answer on different threads.
    std::mutex mutex;
    std::size_t expected = 0;
    // Filled in order of arrival, which need not be the order of the serials.
    ns::BatchLoginResponseInfo result;
    ResultCallback answer;
};

// The module of the single-terminal operation, taken at call time.
template <class Module>
Single singleOf(std::shared_ptr<Module> (*getter)(),
    void (Module::*operation)(const std::string&, ResultCallback))
{
    return [getter, operation](const std::string& json, ResultCallback callback) {
        const std::shared_ptr<Module> module = getter();
        if (!module) {
            callback(ERR_COMMON, "sdk not initialised");
            return;
        }
        ((*module).*operation)(json, std::move(callback));
    };
}

void runBatch(const char* name, const std::string& json, ResultCallback callback, Single single)
{
    if (TarsicCoreCommon::refuseEmptyCallback(callback, name))
        return;
    // single is captured by reference, so the lambda must have run by the time request returns.
    TarsicCoreCommon::request(
        [&single](const std::string& data, ResultCallback answer) {
            nlohmann::json request = nlohmann::json::parse(data);
            const std::vector<std::string> serials
                = request.at("sns").get<std::vector<std::string>>();
            // The remaining fields are shared by all terminals: {"sns":["A","B"],"x":1} gives
            // {"sn":"A","x":1}, then the same with "B".
            request.erase("sns");
            // With no terminals no answer would ever complete the batch, so the empty list is
            // reported at once.
            if (serials.empty()) {
                answer(0, oprow::compactJson(ns::BatchLoginResponseInfo()).c_str());
                return;
            }
            auto state = std::make_shared<BatchState>();
            // Set before the first call, because a terminal may answer inside it; a total counted
            // up in the loop could be reached too early.
            state->expected = serials.size();
            state->answer = std::move(answer);
            for (const std::string& sn : serials) {
                request["sn"] = sn;
                // One flag per list entry, so a serial listed twice is run and counted twice.
                auto answered = std::make_shared<std::atomic<bool>>(false);
                single(request.dump(), [state, answered, sn](unsigned short code, const char*) {
                    // Only a terminal's first answer counts (a log-in reports later events too).
                    // A flag, not a once-lock: the host's answer below must not hold up a later
                    // event of the terminal (its close on the channel's callback thread).
                    if (answered->exchange(true))
                        return;
                    // The last answer takes the callback and text out under the lock and calls the
                    // host after releasing it, so the host may block or start another batch.
                    ResultCallback last;
                    std::string written;
                    {
                        std::lock_guard<std::mutex> lock(state->mutex);
                        ns::BatchLoginResponse entry;
                        entry.sn = sn;
                        entry.errorCode = code;
                        state->result.data.push_back(entry);
                        if (state->result.data.size() == state->expected) {
                            written = oprow::compactJson(state->result);
                            last = std::move(state->answer);
                        }
                    }
                    if (last)
                        last(0, written.c_str());
                });
            }
        },
        json, std::move(callback));
}

} // namespace

void BatchSetAPI::batchLogin(const std::string& json, ResultCallback callback)
{
    runBatch("batchLogin", json, std::move(callback),
        singleOf(&TarsicCore::getLogin, &Login::loginTerminal));
}

void BatchSetAPI::batchSetScreenAttribute(const std::string& json, ResultCallback callback)
{
    runBatch("batchSetScreenAttribute", json, std::move(callback),
        singleOf(&TarsicCore::getScreenConfiguration, &ScreenConfiguration::setScreenAttributeSDK));
}

void BatchSetAPI::batchSetRecvCardFile(const std::string& json, ResultCallback callback)
{
    runBatch("batchSetRecvCardFile", json, std::move(callback),
        singleOf(&TarsicCore::getScreenConfiguration, &ScreenConfiguration::SetRecvCardFile));
}
