// Every record reader by name: the input is the record's name, a line end and a JSON text.
// The reader may refuse the value only with the JSON library's exception; a record it read is
// written (where the record has a writer), the direct text writer must write what the tree
// dumps, and what was written must read back into a record that writes the same again.
//
// With TARSIC_FUZZ_SEEDS=<folder> the program writes the seed corpus instead (one input per
// record: its name and what a default record writes, "{}" for a record without a writer) and ends.

#include "recordheaders.inc"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

struct Reader {
    void (*read)(const nlohmann::json& value);
    std::string (*seed)();
};

template <class T> void readOnly(const nlohmann::json& value)
{
    T record {};
    try {
        ns::from_json(value, record);
    } catch (const nlohmann::json::exception&) {
    }
}

template <class T> void readAndWrite(const nlohmann::json& value)
{
    T record {};
    try {
        ns::from_json(value, record);
    } catch (const nlohmann::json::exception&) {
        return;
    }
    nlohmann::json written;
    std::string text;
    try {
        ns::to_json(written, record);
        // The text the store and the host get; a text member that is not UTF-8 is refused
        // here, as documented.
        text = written.dump();
    } catch (const nlohmann::json::exception&) {
        // The direct writer refuses it as well.
        try {
            std::string direct;
            ns::appendJson(direct, record);
        } catch (const nlohmann::json::exception&) {
            return;
        }
        std::abort();
    }
    // The direct writer (bodies and answers) writes the very text of the tree.
    std::string direct;
    ns::appendJson(direct, record);
    if (direct != text)
        std::abort();
    T again {};
    ns::from_json(written, again);
    nlohmann::json rewritten;
    ns::to_json(rewritten, again);
    if (rewritten != written)
        std::abort();
}

template <class T> std::string noSeed()
{
    return "{}";
}

template <class T> std::string defaultSeed()
{
    nlohmann::json written;
    ns::to_json(written, T {});
    return written.dump();
}

const std::map<std::string, Reader>& readers()
{
    static const std::map<std::string, Reader> table = {
#define FUZZ_RECORD_JSON(Type) {#Type, {&readAndWrite<ns::Type>, &defaultSeed<ns::Type>}},
#define FUZZ_RECORD_READER(Type) {#Type, {&readOnly<ns::Type>, &noSeed<ns::Type>}},
#include "recordlist.inc"
    };
    return table;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("TARSIC_FUZZ_SEEDS");
    if (folder == nullptr)
        return 0;
    for (const auto& [name, reader] : readers())
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << name << '\n'
                                                                          << reader.seed();
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    if (end == std::string::npos)
        return 0;
    const auto reader = readers().find(input.substr(0, end));
    if (reader == readers().end())
        return 0;
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(input.begin() + end + 1, input.end());
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    reader->second.read(value);
    return 0;
}
