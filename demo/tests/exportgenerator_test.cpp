/*
 * Turns exported C declarations into Java and C# binding text and compares the result with
 * expected bytes, at three depths: the built program started through a shell, runBindingExport
 * called in this process, and the generator classes fed with short texts. The tree tests work on a
 * temporary copy of the fixtures, because an export rewrites the binding files in place. A
 * template can be filled only once, since filling it uses up its marker, so a successful run needs
 * a fresh copy. Failed runs are checked by comparing the copy with the untouched fixture.
 */
#include "generator/bindingexport.h"
#include "generator/csharpexportgenerator.h"
#include "generator/javaexportgenerator.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// TARSIC_SOURCE_DIR has to be set before these tests run: getenv gives null for an unset variable,
// and a std::string must not be built from null.
std::string fixtures()
{
    return std::string(std::getenv("TARSIC_SOURCE_DIR")) + "/demo/tests/fixtures";
}

// A file that cannot be opened reads as an empty string, so a binding file that was not written
// shows up as a difference from its golden text, not as an error of its own.
std::string readFile(const std::string& path)
{
    // Binary mode keeps line ends as they are on disk, which makes the comparisons byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    // Earlier content is replaced, and the temporary stream closes at the end of this statement,
    // so the text is in the file before the next call reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Both paths start with a slash and are appended to a tree's root, so the same constant finds the
// file in a temporary copy and in the fixture.
const char* const javaFile = "/demo/java/src/tarsiccore.java";
const char* const csharpFile = "/demo/c#/tarsiccoresample/tarsiccore.cs";

// Runs "tarsic ARGUMENTS" with no display and no Qt platform named; its exit code, or -1.
int runProgram(const std::string& arguments, const std::string& outputFile)
{
    // The variables are removed for the child only; the test process keeps its own environment.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
#ifdef TARSIC_DEMO_LSAN_SUPPRESSIONS
    // This assignment is an argument of env, so it has to stand before the program's name.
    command += " LSAN_OPTIONS=suppressions=" TARSIC_DEMO_LSAN_SUPPRESSIONS;
#endif
    // The quotes keep the shell from splitting paths at blanks; a path must not contain a single
    // quote itself. Standard error is redirected after standard output, so both end up in
    // outputFile.
    command += " '" TARSIC_DEMO_PROGRAM "' " + arguments + " >'" + outputFile + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512
    // and WEXITSTATUS makes it 2 again. A shell that could not be started or was ended by a signal
    // gives -1, which no test expects.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runExportProgram(const std::string& folder, const std::string& outputFile)
{
    return runProgram("-export '" + folder + "'", outputFile);
}

} // namespace

// The program itself on a machine without a display: it fills both templates and ends with 0;
// where a header declares no function it says so, leaves that template with its marker and
// ends with 1.
TEST(BindingExport, ProgramFillsTheTemplatesWithoutADisplayAndFailsWithoutFunctions)
{
    testsupport::TempDir dir;
    const std::string filled = dir.file("filled");
    fs::copy(fixtures() + "/exportsource", filled, fs::copy_options::recursive);
    EXPECT_EQ(runExportProgram(filled, dir.file("filled.out")), 0)
        << readFile(dir.file("filled.out"));
    EXPECT_EQ(readFile(filled + javaFile), readFile(fixtures() + "/exportgolden/tarsiccore.java"));
    EXPECT_EQ(readFile(filled + csharpFile), readFile(fixtures() + "/exportgolden/tarsiccore.cs"));

    struct Case {
        const char* what;
        bool headers; // header files present, declaring nothing
    };
    for (const Case& c : {Case {"a folder without headers", false},
             Case {"headers that declare no function", true}}) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.file(c.headers ? "empty-headers" : "no-headers");
        // The parent folder must exist first, because fs::copy creates the target folder itself
        // but not the folders above it.
        fs::create_directories(folder);
        // Only the demo part is copied, so the templates are there while the headers under src are
        // absent until the second case writes them.
        fs::copy(fixtures() + "/exportsource/demo", folder + "/demo", fs::copy_options::recursive);
        if (c.headers) {
            fs::create_directories(folder + "/src/libs/tarsiccore");
            // Both headers can be read but yield nothing: the parser takes no function that
            // returns int, as ParsesNamesAndParameterShapes shows with the same zlInit.
            for (const char* header : {"exporttarsiccoreasync.h", "exporttarsiccoreasyncunicode.h"})
                writeFile(folder + "/src/libs/tarsiccore/" + header,
                    "/* nothing exported */\nTARSIC_EXPORT int zlInit(const char* a);\n");
        }
        // The output file lies beside the folder, not in it, so the tree given to the program
        // holds only its own files.
        const std::string output = folder + ".out";
        EXPECT_EQ(runExportProgram(folder, output), 1) << readFile(output);
        EXPECT_NE(readFile(output).find("no exported functions in"), std::string::npos)
            << readFile(output);
        EXPECT_EQ(readFile(folder + javaFile),
            readFile(fixtures() + "/exportsource" + std::string(javaFile)));
        EXPECT_EQ(readFile(folder + csharpFile),
            readFile(fixtures() + "/exportsource" + std::string(csharpFile)));
    }
}

// -export without its one folder prints the usage and ends with 2; it opens no window (which,
// without a display, would abort) and fills nothing.
TEST(BindingExport, ProgramWithoutOneFolderPrintsItsUsage)
{
    testsupport::TempDir dir;
    const std::string filled = dir.file("filled");
    fs::copy(fixtures() + "/exportsource", filled, fs::copy_options::recursive);
    // One call has no folder, the other a word too many after a valid one. The tree is complete
    // and could be exported, so an unchanged template shows that the surplus word stopped the run
    // before any filling.
    for (const std::string& arguments : {std::string("-export"), "-export '" + filled + "' more"}) {
        SCOPED_TRACE(arguments);
        const std::string output = dir.file("usage.out");
        EXPECT_EQ(runProgram(arguments, output), 2) << readFile(output);
        EXPECT_NE(readFile(output).find("usage: tarsic -export FOLDER"), std::string::npos)
            << readFile(output);
        EXPECT_EQ(readFile(filled + javaFile),
            readFile(fixtures() + "/exportsource" + std::string(javaFile)));
    }
}

// The fixture tree through the command-line mode: both binding files equal their golden copies.
TEST(BindingExport, FixtureTreeGivesTheGoldenFiles)
{
    testsupport::TempDir dir;
    fs::copy(fixtures() + "/exportsource", dir.path(), fs::copy_options::recursive);
    ASSERT_TRUE(runBindingExport(dir.path()));
    EXPECT_EQ(
        readFile(dir.path() + javaFile), readFile(fixtures() + "/exportgolden/tarsiccore.java"));
    EXPECT_EQ(
        readFile(dir.path() + csharpFile), readFile(fixtures() + "/exportgolden/tarsiccore.cs"));
    // Filled once: the marker is gone, a second run reports it and leaves the files.
    const std::string filled = readFile(dir.path() + javaFile);
    EXPECT_FALSE(runBindingExport(dir.path()));
    EXPECT_EQ(readFile(dir.path() + javaFile), filled);
}

// Eight declarations go in and six come out: zlInit returns int and noParenthesis has no opening
// parenthesis. The name starts after one blank behind void, so with two blanks the second stays in
// the name, and making that first character upper case changes nothing.
TEST(ExportGenerator, ParsesNamesAndParameterShapes)
{
    const auto functions = ExportGenerator::parseDeclarations(
        "TARSIC_EXPORT int zlInit(const char* a, const char* b);\n"
        "TARSIC_EXPORT void zlPing(ExportCallback callback);\n"
        "TARSIC_EXPORT void zlSetDevLang(const char* lang);\n"
        "TARSIC_EXPORT void  twoBlanks(const char* data, ExportCallback callback);\n"
        "TARSIC_EXPORT void getVolume(const char* data, ExportCallback callback);\n"
        "TARSIC_EXPORT void zlGetVolumeAsyncW(const char* data, ExportCallbackW callback);\n"
        "TARSIC_EXPORT void zlDownloadTerminalPlayLogAsyncW(const char* data, ExportCallback "
        "callback);\n"
        "TARSIC_EXPORT void noParenthesis");
    struct Expected {
        const char* name;
        const char* upper;
        bool data;
        bool callback;
        bool narrow;
    };
    // The last value follows the callback's type, not the name: zlGetVolumeAsyncW takes
    // ExportCallbackW and gives false, while zlDownloadTerminalPlayLogAsyncW takes ExportCallback
    // and gives true despite its W. Without a callback it is false.
    const Expected expected[] = {{"zlPing", "ZlPing", false, true, true},
        {"zlSetDevLang", "ZlSetDevLang", true, false, false},
        {" twoBlanks", " twoBlanks", true, true, true},
        {"getVolume", "GetVolume", true, true, true},
        {"zlGetVolumeAsyncW", "ZlGetVolumeAsyncW", true, true, false},
        {"zlDownloadTerminalPlayLogAsyncW", "ZlDownloadTerminalPlayLogAsyncW", true, true, true}};
    // The sizes must agree before the loop, which indexes the expected table by the parser's
    // count.
    ASSERT_EQ(functions.size(), std::size(expected));
    for (std::size_t i = 0; i < functions.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(functions[i].name, expected[i].name);
        EXPECT_EQ(functions[i].upperName, expected[i].upper);
        EXPECT_EQ(functions[i].takesData, expected[i].data);
        EXPECT_EQ(functions[i].takesCallback, expected[i].callback);
        EXPECT_EQ(functions[i].narrowCallback, expected[i].narrow);
    }
}

// The merge in its edge cases, with the Java entries as probe.
TEST(ExportGenerator, MergesAtTheMarkerInReverseOrder)
{
    struct Case {
        const char* what;
        const char* header;
        const char* binding;
        const char* expected; // nullptr: no merge (no marker)
    };
    // Entries go in front of the blanks that precede the marker, and only the marker's own text
    // disappears. With two blanks before it, the entry comes first and the two blanks remain
    // behind it; a tab is not skipped, so it ends up before the entry. The marker must match
    // exactly: "// insert here" with an inner blank does not count.
    const Case cases[] = {
        {"reverse order, four-blank indentation kept as the last line",
            "TARSIC_EXPORT void a(const char* d, ExportCallback c);\n"
            "TARSIC_EXPORT void b(const char* d, ExportCallback c);\n"
            "TARSIC_EXPORT void c(const char* d, ExportCallback c);\n",
            "{\n    //insert here\n}\n",
            "{\n    void c(String data, CallBack callBack);\n"
            "    void b(String data, CallBack callBack);\n"
            "    void a(String data, CallBack callBack);\n    \n}\n"},
        {"a tab before the marker stays in front of the first entry",
            "TARSIC_EXPORT void a(const char* d, ExportCallback c);\n", "{\n\t//insert here\n}",
            "{\n\t    void a(String data, CallBack callBack);\n\n}"},
        {"skipped names anywhere in the name",
            "TARSIC_EXPORT void zlInitW(const char* d, ExportCallback c);\n"
            "TARSIC_EXPORT void zlSearchTerminalAsyncW(ExportCallbackW c);\n"
            "TARSIC_EXPORT void myexportFuncAPIAsync(const char* d, ExportCallback c);\n"
            "TARSIC_EXPORT void zlSetPlatformW(const char* p);\n"
            "TARSIC_EXPORT void zlSearchAppointIpAsync(const char* d, ExportCallback c);\n",
            "//insert here", "    void zlSearchAppointIpAsync(String data, CallBack callBack);\n"},
        {"the marker at the very start", "TARSIC_EXPORT void a(ExportCallback c);\n",
            "  //insert here", "    void a(CallBack callBack);\n  "},
        {"no marker", "TARSIC_EXPORT void a(ExportCallback c);\n", "// insert here\n", nullptr},
        {"an empty binding file", "TARSIC_EXPORT void a(ExportCallback c);\n", "", nullptr},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("binding"), c.binding);
        // The header file is never written here; the declarations are parsed from the case's text
        // and handed to the merge directly.
        JavaExportGenerator generator(dir.file("header"), dir.file("binding"));
        const auto merged = generator.mergeDeclarations(
            ExportGenerator::parseDeclarations(c.header), dir.file("binding"));
        if (!c.expected) {
            EXPECT_FALSE(merged.has_value());
            continue;
        }
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(*merged, c.expected);
    }
}

TEST(ExportGenerator, CSharpEntriesNameTheSymbolAndACapitalMethod)
{
    CSharpExportGenerator generator("", "");
    // The fifth value, narrowCallback, is left out, and the expected text then names
    // exportTarsicCallback. EntryPoint keeps the exported name while the method takes the capital
    // one.
    ExportedFunction volume {"zlGetVolumeAsyncW", "ZlGetVolumeAsyncW", true, true};
    EXPECT_EQ(generator.declarationText(volume),
        "        [DllImport(\"tarsiccore.dll\", EntryPoint = \"zlGetVolumeAsyncW\", CharSet = "
        "CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]\n"
        "        public static extern void ZlGetVolumeAsyncW(byte[] data, exportTarsicCallback "
        "resultCallback);\n\n");
    // With takesData false the byte[] parameter disappears and the callback stands alone.
    ExportedFunction find {"zlFindAllTerminalsAsyncW", "ZlFindAllTerminalsAsyncW", false, true};
    EXPECT_NE(generator.declarationText(find).find(
                  "ZlFindAllTerminalsAsyncW(exportTarsicCallback resultCallback);\n\n"),
        std::string::npos);
    // A W-named function that hands UTF-8 text takes the narrow delegate.
    ExportedFunction playLog {
        "zlDownloadTerminalPlayLogAsyncW", "ZlDownloadTerminalPlayLogAsyncW", true, true, true};
    EXPECT_NE(generator.declarationText(playLog).find("public static extern void "
                                                      "ZlDownloadTerminalPlayLogAsyncW(byte[] "
                                                      "data, exportNarrowCallback resultCallback);"
                                                      "\n\n"),
        std::string::npos);
}

// A missing marker or header leaves the binding file as it was and is reported; the written
// file is UTF-8 whatever the locale.
TEST(ExportGenerator, FailuresLeaveTheFileAndTextStaysUtf8)
{
    testsupport::TempDir dir;
    // This header is valid, so the next two failures come from the binding file alone.
    writeFile(dir.file("header"), "TARSIC_EXPORT void a(ExportCallback c);\n");
    writeFile(dir.file("nomarker"), "// 没有标记\n");
    EXPECT_FALSE(JavaExportGenerator(dir.file("header"), dir.file("nomarker")).generate());
    EXPECT_EQ(readFile(dir.file("nomarker")), "// 没有标记\n");
    EXPECT_FALSE(JavaExportGenerator(dir.file("header"), dir.file("absent")).generate());
    EXPECT_FALSE(fs::exists(dir.file("absent")));

    writeFile(dir.file("binding"), "// 中文 ü\n//insert here\n");
    // The marker is present here, so only the missing header can make this run fail.
    writeFile(dir.file("missingheader"), "// 中文 ü\n//insert here\n");
    EXPECT_FALSE(JavaExportGenerator(dir.file("nothere.h"), dir.file("missingheader")).generate());
    EXPECT_EQ(readFile(dir.file("missingheader")), "// 中文 ü\n//insert here\n");

    ASSERT_TRUE(JavaExportGenerator(dir.file("header"), dir.file("binding")).generate());
    // The entry takes the marker's place and the marker's line end stays, which leaves the empty
    // line at the end.
    EXPECT_EQ(readFile(dir.file("binding")), "// 中文 ü\n    void a(CallBack callBack);\n\n");
}
