// The FTP listing parser: the input is a saved long listing as a terminal's server sends it.
// Every line that is not a folder gives at most one file, named by the rest of the line after
// the fixed fields (blanks inside a name stay); no name reaches over a line's end.

#include "fuzzfile.h"
#include "tarsiccommon/tarsiccommon.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzFolder folder("ftplisting");
    static TarsicCommon common;
    const std::string path = folder.write("listing.txt", data, size);
    const ns::FileInfos files = common.getFTPFileNames(path);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    if (files.fileInfos.size() > lines + 1)
        std::abort();
    for (const ns::FileInfo& file : files.fileInfos) {
        if (file.name.find('\n') != std::string::npos)
            std::abort();
    }
    return 0;
}
