#pragma once

// Requests and replies of the program editor and the terminal's program list: container
// layout, making and deleting programs, moving widgets, template numbers and the programs that
// a terminal holds.

#include "records/engine/recorddecl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ns {

// The position and size of a widget container, as texts.
struct Layouts {
    std::string x = "0";
    std::string y = "0";
    std::string width = "1";
    std::string height = "1";
};
NS_DECLARE_JSON(Layouts);

// A media path of a program being made: the old one and the new one.
struct MediasPath {
    std::string oldPath;
    std::string newPath;
};
NS_DECLARE_JSON(MediasPath);

// Which program to make, into which folder, with which media paths.
struct MakeProgram {
    std::vector<MediasPath> mediasPath;
    std::int64_t programID = 0;
    std::string outPutPath;
};
NS_DECLARE_JSON(MakeProgram);

// Which widgets of which widget container, page and program an operation concerns.
struct MoveWidgetParamInfo {
    std::int32_t programID = 0;
    std::int32_t pageID = 0;
    std::int32_t widgetContainerID = 0;
    std::vector<std::int32_t> widgetID;
};
NS_DECLARE_JSON(MoveWidgetParamInfo);

// The number of a template that has been added.
struct ResponseTemplateId {
    std::int32_t tplID = 0;
};
NS_DECLARE_JSON(ResponseTemplateId);

// Local program numbers.
struct ProgramID {
    std::vector<std::int64_t> programID;
};
NS_DECLARE_JSON(ProgramID);

// One program's description; "source" is a plain number here.
struct ProgramInfoData {
    std::string identifier;
    std::string name;
    std::string thumbnailUrl;
    std::int32_t statusCode = 0;
    std::int32_t source = 0;
};
NS_DECLARE_JSON(ProgramInfoData);

// One program on a terminal, with whether it supports MD5 checking.
struct ProgramInfos {
    std::int32_t statusCode = 0;
    bool isSupportMd5Checkout = false;
    std::string thumbnailUrl;
    std::string identifier;
    std::string name;
    std::int32_t source = 0;
};
NS_DECLARE_JSON(ProgramInfos);

// A page number, the number of a widget container on that page, and a source text.
struct RelationMedialist {
    std::int32_t pageId = 0;
    std::int32_t widgetContainerId = 0;
    std::string source;
};
NS_DECLARE_JSON(RelationMedialist);

} // namespace ns
