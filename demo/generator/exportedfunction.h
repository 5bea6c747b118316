#pragma once

#include <string>

// One function found in an export header.
struct ExportedFunction {
    std::string name; // exactly as the header writes it
    std::string upperName; // name with a capital first letter (the C# method name)
    // What the parameter list holds: a request text ("const char*") and a callback (zlPing and
    // the searches take only the callback, zlSetDevLang only a text).
    bool takesData = true;
    bool takesCallback = true;
    // The callback is the UTF-8 ExportCallback, not the wide ExportCallbackW: so are the two
    // W-named log downloads of the wide-text header.
    bool narrowCallback = false;
};
