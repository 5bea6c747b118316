/*
 * Builds the reply to a keyed settings request from a table of answers by task type, and
 * separately logs the task arrays received. answer() only reads the table and record() only adds
 * to the log, so a request handled by one alone leaves no trace in the other. One mutex guards
 * both, which lets a test change answers while another thread replies.
 */
#include "keyedanswers.h"

#include "terminalsimulator.h"

#include <nlohmann/json.hpp>

namespace testsupport {

void KeyedAnswers::set(const std::string& type, KeyedAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[type] = std::move(answer);
}

void KeyedAnswers::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.clear();
    m_taskArrays.clear();
}

bool KeyedAnswers::active() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_answers.empty();
}

void KeyedAnswers::record(const SimFrame& request)
{
    std::string tasks = request.payload;
    const nlohmann::json body = nlohmann::json::parse(request.payload, nullptr, false);
    if (body.is_object() && body.contains("taskArray"))
        tasks = body["taskArray"].dump();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_taskArrays.push_back(std::move(tasks));
}

SimAnswer KeyedAnswers::answer(const SimFrame& request)
{
    const nlohmann::json body = nlohmann::json::parse(request.payload, nullptr, false);
    nlohmann::json results = nlohmann::json::array();
    std::uint16_t code = 0;
    std::string payload;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (body.is_object() && body.contains("taskArray") && body["taskArray"].is_array()) {
            for (const nlohmann::json& task : body["taskArray"]) {
                const std::string type = task.value("type", std::string());
                const auto found = m_answers.find(type);
                const KeyedAnswer answer
                    = found == m_answers.end() ? KeyedAnswer {} : found->second;
                // Only the first task decides the frame's code and any raw payload. With codes 5
                // and 7 set for two tasks in that order, the frame carries 5 while both results
                // are listed.
                if (results.empty()) {
                    code = answer.code;
                    payload = answer.payload;
                }
                // The answer's data must be valid JSON text, since this parse throws otherwise,
                // even when a raw payload will replace the results.
                nlohmann::json result = {{"action", task.value("action", 0)},
                    {"orderId", task.value("orderId", -1)}, {"status", 1}, {"type", type},
                    {"data", nlohmann::json::parse(answer.data)}};
                if (answer.withErrorCode)
                    result["errorCode"] = answer.errorCode;
                results.push_back(std::move(result));
            }
        }
    }
    // A request without a usable task array also ends here, with code 0 and an empty list.
    if (payload.empty())
        payload = nlohmann::json {{"currentTime", "2024-05-01 12:00:00"}, {"taskArray", results}}
                      .dump();
    return SimAnswer::reply(request, code, payload);
}

std::vector<std::string> KeyedAnswers::taskArrays() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_taskArrays;
}

} // namespace testsupport
