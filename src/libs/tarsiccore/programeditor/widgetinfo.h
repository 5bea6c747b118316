#pragma once

#include <cstdint>

namespace ns {

// Where a widget container lives: program, page and container. It has no JSON form; the widget
// requests (each beginning with "programID", "pageID" and "widgetContainerID") give it.
struct WidgetInfo {
    std::int32_t programID = 0;
    std::int32_t pageID = 0;
    std::int32_t widgetContainerID = 0;
};

template <class Request> WidgetInfo toWidgetInfo(const Request& request)
{
    return {request.programID, request.pageID, request.widgetContainerID};
}

} // namespace ns
