/*
 * Runs the Java and the C# generator over one source folder and combines their results into one.
 */
#include "bindingexport.h"

#include "csharpexportgenerator.h"
#include "javaexportgenerator.h"

#include <memory>
#include <vector>

bool runBindingExport(const std::string& sourceFolder)
{
    const std::string headers = sourceFolder + "/src/libs/tarsiccore/";
    std::vector<std::shared_ptr<ExportGenerator>> generators {
        std::make_shared<JavaExportGenerator>(
            headers + "exporttarsiccoreasync.h", sourceFolder + "/demo/java/src/tarsiccore.java"),
        std::make_shared<CSharpExportGenerator>(headers + "exporttarsiccoreasyncunicode.h",
            sourceFolder + "/demo/c#/tarsiccoresample/tarsiccore.cs"),
    };
    bool written = true;
    // generate() stands left of &&, so a failed Java export does not keep the C# one from running.
    for (const auto& generator : generators)
        written = generator->generate() && written;
    return written;
}
