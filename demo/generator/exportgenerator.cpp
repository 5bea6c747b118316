/*
 * Turns the declarations of an export header into entries of a binding source and writes them in
 * place of the marker. generate() drives the steps: it reads and parses the header, merges the
 * entries into the text of the binding file in memory, and opens that file for writing only when
 * both steps gave a result. The subclass supplies the text of each entry through
 * declarationText(). A filled file no longer holds the marker, so another run needs the template
 * again.
 */
#include "exportgenerator.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <cstring>

ExportGenerator::ExportGenerator(std::string headerPath, std::string outputPath)
    : m_headerPath(std::move(headerPath))
    , m_outputPath(std::move(outputPath))
{
}

const std::vector<std::string>& ExportGenerator::skippedNameParts()
{
    static const std::vector<std::string> parts {
        "exportFuncAPIAsync", "zlSetPlatform", "zlInit", "zlSearchTerminalAsync"};
    return parts;
}

bool ExportGenerator::generate()
{
    const std::string header = readTextFile(m_headerPath);
    const std::vector<ExportedFunction> functions = parseDeclarations(header);
    if (functions.empty()) {
        // A missing or empty header would only strip the marker: keep it for a later run.
        std::fprintf(stderr, "tarsic -export: no exported functions in %s; %s left as it is\n",
            m_headerPath.c_str(), m_outputPath.c_str());
        return false;
    }
    const auto content = mergeDeclarations(functions, m_outputPath);
    if (!content) {
        std::fprintf(stderr, "tarsic -export: %s holds no \"%s\" marker; left as it is\n",
            m_outputPath.c_str(), insertMarker);
        return false;
    }
    if (!writeTextFile(QString::fromStdString(m_outputPath), QString::fromStdString(*content))) {
        std::fprintf(stderr, "tarsic -export: cannot write %s\n", m_outputPath.c_str());
        return false;
    }
    return true;
}

std::string ExportGenerator::readTextFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened reads as empty, which the callers see as no functions or no
    // marker.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return file.readAll().toStdString();
}

std::vector<ExportedFunction> ExportGenerator::parseDeclarations(const std::string& header)
{
    std::vector<ExportedFunction> functions;
    const std::size_t markerLength = std::strlen(declarationMarker);
    std::size_t at = header.find(declarationMarker);
    while (at != std::string::npos) {
        const std::size_t nameStart = at + markerLength;
        // The name runs up to the next parenthesis; without one the scan ends and keeps what it
        // has found.
        const std::size_t open = header.find('(', nameStart);
        if (open == std::string::npos)
            break;
        ExportedFunction function;
        function.name = header.substr(nameStart, open - nameStart);
        function.upperName = function.name;
        // 32 is the ASCII distance between the cases: 'z' is 122 and becomes 90, 'Z', so "zlPing"
        // gives "ZlPing".
        if (!function.upperName.empty() && function.upperName[0] >= 'a'
            && function.upperName[0] <= 'z')
            function.upperName[0] = static_cast<char>(function.upperName[0] - 32);
        // The first closing parenthesis ends the list, so a parameter must not contain parentheses
        // itself.
        const std::size_t close = header.find(')', open);
        const std::string parameters = header.substr(
            open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        function.takesData = parameters.find("char*") != std::string::npos;
        function.takesCallback = parameters.find("Callback") != std::string::npos;
        // "ExportCallbackW" also contains "Callback", so a callback counts as narrow only when the
        // wide name is absent.
        function.narrowCallback
            = function.takesCallback && parameters.find("ExportCallbackW") == std::string::npos;
        functions.push_back(std::move(function));
        at = header.find(declarationMarker, nameStart);
    }
    return functions;
}

std::optional<std::string> ExportGenerator::mergeDeclarations(
    const std::vector<ExportedFunction>& functions, const std::string& bindingPath) const
{
    std::string text = readTextFile(bindingPath);
    std::size_t at = text.find(insertMarker);
    if (at == std::string::npos)
        return std::nullopt;
    text.erase(at, std::strlen(insertMarker));
    // Entries bring their own indentation, so they go in front of the spaces that preceded the
    // marker.
    while (at > 0 && text[at - 1] == ' ')
        --at;
    const auto& skipped = skippedNameParts();
    // The insert position stays fixed, so each entry lands before the previous one: A, B in the
    // header become B, A in the file.
    for (const ExportedFunction& function : functions) {
        bool skip = false;
        for (const std::string& part : skipped)
            skip = skip || function.name.find(part) != std::string::npos;
        if (!skip)
            text.insert(at, declarationText(function));
    }
    return text;
}

bool ExportGenerator::writeTextFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << text;
    // Pushes the buffered text to the file first, so that the checks below see a failed write.
    stream.flush();
    return stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}
