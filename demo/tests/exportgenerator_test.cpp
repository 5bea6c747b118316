#include "generator/bindingexport.h"
#include "generator/csharpexportgenerator.h"
#include "generator/javaexportgenerator.h"

#include "tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string fixtures()
{
    return std::string(std::getenv("TARSIC_SOURCE_DIR")) + "/demo/tests/fixtures";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

const char* const javaFile = "/demo/java/src/tarsiccore.java";
const char* const csharpFile = "/demo/c#/tarsiccoresample/tarsiccore.cs";

} // namespace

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
    const Expected expected[] = {{"zlPing", "ZlPing", false, true, true},
        {"zlSetDevLang", "ZlSetDevLang", true, false, false},
        {" twoBlanks", " twoBlanks", true, true, true},
        {"getVolume", "GetVolume", true, true, true},
        {"zlGetVolumeAsyncW", "ZlGetVolumeAsyncW", true, true, false},
        {"zlDownloadTerminalPlayLogAsyncW", "ZlDownloadTerminalPlayLogAsyncW", true, true, true}};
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
    ExportedFunction volume {"zlGetVolumeAsyncW", "ZlGetVolumeAsyncW", true, true};
    EXPECT_EQ(generator.declarationText(volume),
        "        [DllImport(\"tarsiccore.dll\", EntryPoint = \"zlGetVolumeAsyncW\", CharSet = "
        "CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]\n"
        "        public static extern void ZlGetVolumeAsyncW(byte[] data, exportTarsicCallback "
        "resultCallback);\n\n");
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
    writeFile(dir.file("header"), "TARSIC_EXPORT void a(ExportCallback c);\n");
    writeFile(dir.file("nomarker"), "// 没有标记\n");
    EXPECT_FALSE(JavaExportGenerator(dir.file("header"), dir.file("nomarker")).generate());
    EXPECT_EQ(readFile(dir.file("nomarker")), "// 没有标记\n");
    EXPECT_FALSE(JavaExportGenerator(dir.file("header"), dir.file("absent")).generate());
    EXPECT_FALSE(fs::exists(dir.file("absent")));

    writeFile(dir.file("binding"), "// 中文 ü\n//insert here\n");
    writeFile(dir.file("missingheader"), "// 中文 ü\n//insert here\n");
    EXPECT_FALSE(JavaExportGenerator(dir.file("nothere.h"), dir.file("missingheader")).generate());
    EXPECT_EQ(readFile(dir.file("missingheader")), "// 中文 ü\n//insert here\n");

    ASSERT_TRUE(JavaExportGenerator(dir.file("header"), dir.file("binding")).generate());
    EXPECT_EQ(readFile(dir.file("binding")), "// 中文 ü\n    void a(CallBack callBack);\n\n");
}
