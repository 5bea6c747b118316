#pragma once

#include "imodule/imodule.h"
#include "records/engine/recordengine.h"
#include "tarsiccore_global.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

// The client side of the keyed settings command 153 (0x99): builds the request text, sends it
// through the module's requester and turns the reply's task array into one answer.
//
// Answers (each call answers its callback once, provided the requester answers):
// - a reply document: the low 16 bits of the FIRST task's errorCode, with the whole reply text
//   (getFor0x99) or an empty text (setFor0x99); ERR_CALLBACK_DATA_ERROR "callback data is error"
//   when the task array is empty;
// - a refusal or loss before any reply (ERR_REMOTE_HOST_CLOSED, ERR_TCP_UNCONNECTED,
// ERR_NOT_LOGINED), or a non-zero code whose text is
//   no reply document: that code and text unchanged;
// - code 0 with a text that is no reply document: ERR_JSON_EXCEPTION with the JSON library's
// message. A module's own handler of getFor0x99 should likewise pass a non-zero code that comes
// with a text it cannot read straight on, before it parses anything.
class TARSIC_EXPORT RequestDataHelper : public IModule {
public:
    RequestDataHelper(ITarsicRequester& requester, IDataManager& dataManager);
    ~RequestDataHelper() override;

    // Reads one keyed setting (task type = key, orderId -1, action 5).
    void getFor0x99(const std::string& sn, const std::string& key, ResultCallback callback);

    // Sends a module-built keyed request (its "source" and "taskArray") unchanged.
    template <typename T>
    void setFor0x99(const std::string& sn, const T& request, ResultCallback callback)
    {
        std::string text;
        ns::rec::appendValue(text, request); // as nlohmann::json(request).dump() writes it
        setTextFor0x99(sn, std::move(text), std::move(callback));
    }

    // Sends a keyed request already written (compact, members in ascending byte order) and
    // answers as setFor0x99.
    void setTextFor0x99(const std::string& sn, std::string text, ResultCallback callback);

    // Answers with the first task's errorCode and its data as compact JSON; sends nothing.
    template <typename R> void getDataValue(const R& response, ResultCallback callback)
    {
        if (response.taskArray.empty()) {
            answerEmpty(callback, "requestdatahelper::getDataValue empty");
            return;
        }
        std::string text;
        ns::rec::appendValue(text, response.taskArray.front().data);
        answerData(callback, response.taskArray.front().errorCode, text);
    }

private:
    static void answerEmpty(const ResultCallback& callback, const char* logLine);
    static void answerData(const ResultCallback& callback, int errorCode, const std::string& text);
};
