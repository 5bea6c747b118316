/*
 * Writes the C# entry of one exported function as an attribute line, a method line and a blank
 * line.
 */
#include "csharpexportgenerator.h"

CSharpExportGenerator::CSharpExportGenerator(std::string headerPath, std::string outputPath)
    : ExportGenerator(std::move(headerPath), std::move(outputPath))
{
}

std::string CSharpExportGenerator::declarationText(const ExportedFunction& function) const
{
    // EntryPoint carries the exact symbol, because the method name differs from it in its first
    // letter.
    std::string text = "        [DllImport(\"tarsiccore.dll\", EntryPoint = \"" + function.name
        + "\", CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]\n";
    text += "        public static extern void " + function.upperName;
    std::string parameters;
    if (function.takesData)
        parameters = "byte[] data";
    // With only a callback, as for zlPing, no comma is written: "ZlPing(exportTarsicCallback
    // resultCallback)" when the callback is wide.
    if (function.takesCallback) {
        // A function that hands UTF-8 text gets the delegate that reads it as such.
        const std::string callback = function.narrowCallback
            ? "exportNarrowCallback resultCallback"
            : "exportTarsicCallback resultCallback";
        parameters += parameters.empty() ? callback : ", " + callback;
    }
    text += "(" + parameters + ");\n\n";
    return text;
}
