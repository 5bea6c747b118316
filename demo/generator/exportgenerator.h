#pragma once

#include "exportedfunction.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// Fills a binding source with one entry per exported function of an export header. The header
// is searched as plain text for "TARSIC_EXPORT void NAME(...)"; the entries replace the
// template's "//insert here" marker. Subclasses give the entry text of their language.
class ExportGenerator {
public:
    ExportGenerator(std::string headerPath, std::string outputPath);
    virtual ~ExportGenerator() = default;

    // Reads the header, merges the entries into the binding file and writes it (UTF-8). False,
    // with a line on the error output and the file untouched, when the binding file cannot be
    // read, holds no marker, or cannot be written.
    bool generate();

    static std::string readTextFile(const std::string& path);
    static std::vector<ExportedFunction> parseDeclarations(const std::string& header);
    // The binding file's new content, or nothing when the file holds no marker.
    std::optional<std::string> mergeDeclarations(
        const std::vector<ExportedFunction>& functions, const std::string& bindingPath) const;
    static bool writeTextFile(const QString& path, const QString& text);

    virtual std::string declarationText(const ExportedFunction& function) const = 0;

    static constexpr const char* declarationMarker = "TARSIC_EXPORT void ";
    static constexpr const char* insertMarker = "//insert here";
    // Functions whose name holds one of these get no entry: the templates write them by hand.
    static const std::vector<std::string>& skippedNameParts();

protected:
    std::string m_headerPath;
    std::string m_outputPath;
};
