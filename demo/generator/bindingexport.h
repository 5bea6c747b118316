#pragma once

#include <string>

// The command-line mode "-export F": fills F/demo/java/src/tarsiccore.java from the asynchronous
// export header and F/demo/c#/tarsiccoresample/tarsiccore.cs from the wide-text one (both under
// F/src/libs/tarsiccore/). True when both files were written.
bool runBindingExport(const std::string& sourceFolder);
