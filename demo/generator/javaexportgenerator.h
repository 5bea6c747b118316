#pragma once

#include "exportgenerator.h"

// Entries of the Java (JNA) interface: "void name(String data, CallBack callBack);".
class JavaExportGenerator : public ExportGenerator {
public:
    JavaExportGenerator(std::string headerPath, std::string outputPath);
    std::string declarationText(const ExportedFunction& function) const override;
};
