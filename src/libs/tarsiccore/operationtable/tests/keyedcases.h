#pragma once

// Every keyed-command (153) operation of the device modules with what the terminal must receive
// for one sample request: the task it sends, written as the terminal reads it (compact, members
// in ascending order, non-ASCII as UTF-8), and how its reply reaches the host. The values are the
// protocol's, written here independently of the modules' operation lists. "@SN@" in a request
// stands for the test's serial number.

#include "operationcases.h"

#include <string>
#include <vector>

namespace keyedcases {

using opcases::ModuleCall;
using opcases::Modules;

// How the reply reaches the host.
enum class Reply {
    Whole, // the first task's code and the whole reply text
    Data, // the first task's code and its data, written compactly
    DataOnSuccess, // as Data; a first task with a code other than 0 answers that code and ""
    Empty, // the first task's code and an empty text
};

struct Case {
    std::string operation; // Module::operation
    ModuleCall call;
    std::string asyncExport; // the exported C function, "static:" + the static, or "" for none
    std::string request;
    std::string task; // the one task the body holds
    Reply reply;
    std::string replyData; // the data a reply task carries (reads)
    std::string answer; // what the host gets for that data ("" : replyData itself)
    std::string body; // not empty: the whole body, when the module writes it itself
};

#define KEYEDCASE(Module, op, exportName, request, task, reply, replyData)                         \
    Case                                                                                           \
    {                                                                                              \
#Module "::" #op,                                                                          \
            [](Modules & m, const std::string& json,                                               \
                ResultCallback cb) { m.get<Module>().op(json, std::move(cb)); }, exportName,       \
                request, task, Reply::reply, replyData, "", ""                                     \
    }

inline std::string readTask(const char* key)
{
    return std::string(R"({"action":5,"orderId":-1,"type":")") + key + R"("})";
}
inline std::string writeTask(const char* key, const std::string& data)
{
    return std::string(R"({"action":4,"data":)") + data + R"(,"orderId":-1,"type":")" + key
        + R"("})";
}

inline std::vector<Case> allCases()
{
    const std::string sn = R"({"sn":"@SN@"})";
    std::vector<Case> cases = {
        // Volume.
        KEYEDCASE(VolumeController, getVolumeFor0x99, "zlGetVolumeFor0x99Async", sn,
            readTask("MANUAL_VOLUME"), Data, R"({"orderId":3,"ratio":40.0})"),
        KEYEDCASE(VolumeController, getTimingVolumeFor0x99, "zlGetTimingVolumeFor0x99AsyncW", sn,
            readTask("POLICY_VOLUME"), Data,
            R"({"conditions":[{"cron":["0 0 8 * * ?"],"enable":true,"endTime":"20:00","startTime":"08:00","value":35.0}],"enable":true,"orderId":1,"source":{"platform":2,"type":0}})"),
        KEYEDCASE(VolumeController, setVolumeFor0x99, "zlSetVolumeFor0x99Async",
            R"({"sn":"@SN@","data":{"ratio":30}})", writeTask("MANUAL_VOLUME", R"({"ratio":30.0})"),
            Empty, ""),
        KEYEDCASE(VolumeController, setTimingVolumeFor0x99, "zlSetTimingVolumeFor0x99AsyncW",
            R"({"sn":"@SN@","data":{"enable":true,"conditions":[{"cron":["0 0 7 * * ?"],"value":25,"enable":true,"startTime":"07:00","endTime":"23:00"}]}})",
            writeTask("POLICY_VOLUME",
                R"({"conditions":[{"cron":["0 0 7 * * ?"],"enable":true,"endTime":"23:00","startTime":"07:00","value":25.0}],"enable":true})"),
            Empty, ""),
    };
    return cases;
}

#undef KEYEDCASE

} // namespace keyedcases
