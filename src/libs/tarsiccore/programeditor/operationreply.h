#pragma once

#include "errortext/errortext.h"

#include <string>
#include <utility>

// The one answer of a local operation: a code and its text (the code's table text unless the
// operation gives data or a text of its own).
struct OperationReply {
    unsigned short code = ERR_SUCCESS;
    std::string text;

    static OperationReply of(TarsicError code)
    {
        return {static_cast<unsigned short>(code), descriptionWithError(code)};
    }
    static OperationReply success() { return of(ERR_SUCCESS); }
    static OperationReply data(std::string text) { return {ERR_SUCCESS, std::move(text)}; }
    static OperationReply failure(TarsicError code, std::string text)
    {
        return {static_cast<unsigned short>(code), std::move(text)};
    }
};
