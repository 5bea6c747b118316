#pragma once

#include "zlcommon_global.h"

#include <cstddef>
#include <string>
#include <string_view>

// How deep a JSON text nests, told without parsing it. The JSON library parses and frees a
// nested text without recursion, but writes, copies and compares it recursively, as do the
// SDK's own walks over a document (the log mask among them): a text nested some ten thousand
// levels deep overflows a thread's stack there. Texts nested deeper than anything the SDK
// reads or writes are refused before they reach such code.
class ZLCOMMON_EXPORT JsonDepth {
public:
    // True when more than `limit` arrays or objects stand open inside one another somewhere in
    // the text. Brackets inside strings do not count; the text need not be valid JSON.
    static bool exceeds(std::string_view text, std::size_t limit);

    // The deepest nesting the SDK reads in a request or writes back: its own documents (a
    // program with its pages, windows and widgets) nest some ten levels; 128 levels of the
    // library's recursion stay within a few dozen KiB of stack.
    static constexpr std::size_t limit = 128;

    // The text a refused request is answered with (with ERR_JSON_EXCEPTION).
    static std::string tooDeepText();
};
