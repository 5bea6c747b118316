#pragma once

#include "exportgenerator.h"

// Entries of the C# class: a DllImport of the exported symbol and its extern method, named with
// a capital first letter.
class CSharpExportGenerator : public ExportGenerator {
public:
    CSharpExportGenerator(std::string headerPath, std::string outputPath);
    std::string declarationText(const ExportedFunction& function) const override;
};
