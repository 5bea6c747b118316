/*
 * Writes the Java method line of one exported function, keeping the exported name unchanged.
 */
#include "javaexportgenerator.h"

JavaExportGenerator::JavaExportGenerator(std::string headerPath, std::string outputPath)
    : ExportGenerator(std::move(headerPath), std::move(outputPath))
{
}

std::string JavaExportGenerator::declarationText(const ExportedFunction& function) const
{
    std::string parameters;
    if (function.takesData)
        parameters = "String data";
    // The comma depends on the text parameter: zlSetDevLang gives "(String data)", zlPing gives
    // "(CallBack callBack)".
    if (function.takesCallback)
        parameters += parameters.empty() ? "CallBack callBack" : ", CallBack callBack";
    return "    void " + function.name + "(" + parameters + ");\n";
}
