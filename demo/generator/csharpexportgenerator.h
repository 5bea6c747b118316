#pragma once

#include "exportgenerator.h"

// Entries of the C# class: a DllImport of the exported symbol and its extern method, named with
// a capital first letter. The callback is the wide delegate, or the narrow one where the header
// declares the function with a UTF-8 ExportCallback.
class CSharpExportGenerator : public ExportGenerator {
public:
    CSharpExportGenerator(std::string headerPath, std::string outputPath);
    std::string declarationText(const ExportedFunction& function) const override;
};
