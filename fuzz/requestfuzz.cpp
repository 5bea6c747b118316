// The request readers of the modules' terminal operations: the input is the operation's name, a
// line end and the host's request text. Every operation of every module's operation list that
// reaches terminals and the store only is run as the host would run it, against a requester that
// answers at once and a store in a temporary folder; each call must answer exactly once, with a
// text that is well-formed UTF-8.
//
// With TARSIC_FUZZ_SEEDS=<folder> the program writes the seed corpus instead (one input per
// operation: its name and a request with a serial number) and ends.

#include "datamanager/datamanager.h"
#include "moduleheaders.inc"
#include "requester/itarsicrequester.h"
#include "utf8text/utf8text.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <unistd.h>

namespace {

// Answers every request at once, as a terminal that accepts everything.
class AnsweringRequester : public ITarsicRequester {
public:
    void request(const TarsicRequestData& record, ResultCallback callback) override
    {
        if (callback)
            callback(0, "{}");
    }
};

struct Environment {
    Environment()
    {
        dir = QDir::tempPath().toStdString() + "/tarsic-fuzz-request-" + std::to_string(::getpid())
            + "/";
        QDir().mkpath(QString::fromStdString(dir));
        DataManager::getInstance().init(dir, "store.db");
    }
    ~Environment()
    {
        DataManager::getInstance().close();
        QDir(QString::fromStdString(dir)).removeRecursively();
    }
    std::string dir;
    AnsweringRequester requester;
};

Environment& environment()
{
    static Environment instance;
    return instance;
}

using Operation = void (*)(const std::string& json);

template <class M, void (M::*Member)(const std::string&, ResultCallback)>
void callOperation(const std::string& json)
{
    static M module(environment().requester, DataManager::getInstance());
    int answers = 0;
    (module.*Member)(json, [&answers](unsigned short, const char* text) {
        ++answers;
        if (text == nullptr || !Utf8Text::isWellFormed(text))
            std::abort();
    });
    if (answers != 1)
        std::abort();
}

// The operation's entry; none for a module that needs more than a requester and a store.
template <class M, void (M::*Member)(const std::string&, ResultCallback)>
constexpr Operation operationOf()
{
    if constexpr (std::is_constructible_v<M, ITarsicRequester&, IDataManager&>)
        return &callOperation<M, Member>;
    else
        return nullptr;
}

const std::map<std::string, Operation>& operations()
{
    static const std::map<std::string, Operation> table = [] {
        const std::pair<const char*, Operation> rows[] = {
#include "modulelist.inc"
        };
        std::map<std::string, Operation> runnable;
        for (const auto& [name, operation] : rows) {
            if (operation != nullptr)
                runnable.emplace(name, operation);
        }
        return runnable;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("TARSIC_FUZZ_SEEDS");
    if (folder == nullptr)
        return 0;
    for (const auto& entry : operations())
        std::ofstream(std::string(folder) + "/" + entry.first, std::ios::binary)
            << entry.first << "\n{\"sn\":\"TS00000001\"}";
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    if (end == std::string::npos)
        return 0;
    const auto operation = operations().find(input.substr(0, end));
    if (operation == operations().end())
        return 0;
    operation->second(input.substr(end + 1));
    return 0;
}
