// The export list is the one source of the exported functions: the three headers declare
// exactly its entries, in its order and in the form the binding generator reads, and the
// library exports exactly the names the list marks as exported.

#include "exportframe/exportmacros.h"
#include "tarsiccore/tarsiccore.h"
#include "tarsiccoreasync/tarsiccoreasync.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Declared {
    std::string header; // file name
    std::string line; // the declaration as the header must hold it
    std::string name;
    bool exported = true;
    bool cxxOnly = false; // in the header's C++-only section, after the C declarations
};

// The entries of the list, expanded here the same way as in the library.
std::vector<Declared> fromList()
{
    std::vector<Declared> all;
    auto add = [&all](const char* header, std::string line, std::string name, bool exported,
                   bool cxxOnly = false) {
        all.push_back({header, std::move(line), std::move(name), exported, cxxOnly});
    };
    const char* const async = "exporttarsiccoreasync.h";
    const char* const unicode = "exporttarsiccoreasyncunicode.h";
    const char* const blocking = "exporttarsiccore.h";
    auto headerOf = [&](const std::string& kind) -> const char* {
        if (kind == "ASYNC")
            return async;
        if (kind == "UNICODE")
            return unicode;
        if (kind == "BLOCKING" || kind == "BLOCKING_CXX")
            return blocking;
        return "";
    };
    (void)headerOf;
#define TARSIC_EXPORT_FN(Header, Ret, Name, Params, Body)                                          \
    add(headerOf(#Header), "TARSIC_EXPORT " #Ret " " #Name #Params ";", #Name,                     \
        std::string(#Header) != "HIDDEN", std::string(#Header) == "BLOCKING_CXX");
#define TARSIC_EXPORT_OP(Static, Getter, Operation, LogName, Forms, Blocking, Runner, Timeout)     \
    {                                                                                              \
        const std::string forms = #Forms, runner = #Runner;                                        \
        add(async, "TARSIC_EXPORT void " #Static "(const char* data, ExportCallback callback);",   \
            #Static, forms == "CW" || forms == "C");                                               \
        add(unicode,                                                                               \
            "TARSIC_EXPORT void " #Static "W(const char* data, ExportCallbackW callback);",        \
            #Static "W", forms == "CW" || forms == "W");                                           \
        const bool std = runner == "FUNC_STD" || runner == "COLLECTOR";                            \
        add(blocking,                                                                              \
            std::string("TARSIC_EXPORT void " #Blocking "(const char* data, ")                     \
                + (std ? "ResultCallback" : "ExportCallback") + " callback);",                     \
            #Blocking, runner != "NONE", std);                                                     \
    }
#define TARSIC_EXPORT_MULTI(Name, Getter, Operation, Wait, Visibility, Codes)                      \
    add(blocking, "TARSIC_EXPORT void " #Name "(const char* data, ExportCallback callback);",      \
        #Name, std::string(#Visibility) == "EXPORTED");
#include "exportlist.def"
#undef TARSIC_EXPORT_FN
#undef TARSIC_EXPORT_OP
#undef TARSIC_EXPORT_MULTI
    return all;
}

// The library's source folder: from the project folder ctest names, else from this file's path
// (which a compiler cache may have made relative).
std::string libraryFolder()
{
    if (const char* source = std::getenv("TARSIC_SOURCE_DIR"); source && *source)
        return std::string(source) + "/src/libs/tarsiccore";
    std::string file = __FILE__;
    return file.substr(0, file.rfind("/exportframe/tests/"));
}

// The declaration lines of a header, in order.
std::vector<std::string> declarations(const std::string& header)
{
    std::ifstream in(libraryFolder() + "/" + header);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("TARSIC_EXPORT ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

TEST(ExportListTest, HeadersDeclareExactlyTheListInItsOrder)
{
    const std::vector<Declared> list = fromList();
    ASSERT_FALSE(list.empty());
    for (const char* header :
        {"exporttarsiccoreasync.h", "exporttarsiccoreasyncunicode.h", "exporttarsiccore.h"}) {
        SCOPED_TRACE(header);
        std::vector<std::string> expected;
        for (bool cxxSection : {false, true}) {
            for (const Declared& d : list) {
                if (d.header == header && d.exported && d.cxxOnly == cxxSection)
                    expected.push_back(d.line);
            }
        }
        EXPECT_EQ(declarations(header), expected);
    }
}

TEST(ExportListTest, AsynchronousDeclarationsHaveTheGeneratorsForm)
{
    // The binding generator finds "TARSIC_EXPORT void " and takes the name up to "(".
    for (const char* header : {"exporttarsiccoreasync.h", "exporttarsiccoreasyncunicode.h"}) {
        for (const std::string& line : declarations(header)) {
            if (line.rfind("TARSIC_EXPORT void ", 0) != 0)
                continue;
            const std::string name = line.substr(19, line.find('(') - 19);
            EXPECT_EQ(name.find(' '), std::string::npos) << line;
            EXPECT_FALSE(name.empty()) << line;
        }
    }
    const std::vector<std::string> async = declarations("exporttarsiccoreasync.h");
    EXPECT_NE(std::find(async.begin(), async.end(),
                  "TARSIC_EXPORT void zlPing(ExportCallback callback);"),
        async.end());
}

TEST(ExportListTest, LibraryExportsWhatTheListMarksExported)
{
    // A use of the library keeps it linked to this program.
    ASSERT_EQ(TarsicCoreAsync::getSNFromData(R"({"sn":"x"})"), "x");
    void* library = dlopen("libtarsiccore.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    // A name that one entry leaves unexported may be exported by a function entry of its own
    // (zlDownloadTerminalAllLogAsyncW beside the static zlDownloadTerminalAllLogAsync).
    std::set<std::string> exported;
    for (const Declared& d : fromList())
        if (d.exported)
            exported.insert(d.name);
    for (const Declared& d : fromList()) {
        SCOPED_TRACE(d.name);
        void* symbol = dlsym(library, d.name.c_str());
        if (exported.count(d.name))
            EXPECT_NE(symbol, nullptr);
        else
            EXPECT_EQ(symbol, nullptr);
    }
    dlclose(library);
}

} // namespace
