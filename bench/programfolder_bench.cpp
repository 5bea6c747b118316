// Writing a program folder as the program grows, and what the media-path MD5 cache saves.
//   - the folder of 500 widgets over 200 media files costs at most 6 times the folder of 100
//     widgets over 40 (every write starts with a cold cache, so every file is hashed);
//   - with the cache warm, naming the media of a write costs under 10% of the cold hashing.
// The program fails when a figure is missed.

#include "datamanager/datamanager.h"
#include "ftp/ftpclient.h"
#include "layouttemplates/layouttemplates.h"
#include "programeditor/medianamer.h"
#include "programeditor/programeditor.h"
#include "requester/itarsicrequester.h"
#include "tarsiccommon/tarsiccommon.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// With the 200 files written by Setup this makes 100 MiB of media, so hashing dominates a cold
// pass.
constexpr std::size_t kMediaBytes = 512 * 1024;

// Drops each request without calling its callback, so the benchmark needs no terminal. Code that
// waits for a terminal's answer would wait in vain here.
class NoTerminal : public ITarsicRequester {
public:
    void request(const TarsicRequestData&, ResultCallback) override { }
};

// One store, one editor and the media files for the whole run.
struct Setup {
    // The process id keeps two runs at the same time out of each other's folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path()
        / ("programfolder_bench_" + std::to_string(::getpid()));
    NoTerminal requester;
    FtpClient ftp;
    // Held by pointer because it can only be built once the store is open, and must go before the
    // store closes.
    std::unique_ptr<ProgramEditor> editor;
    std::vector<std::string> media;

    Setup()
    {
        // Process ids are reused, so a folder left by a run that was killed is cleared before the
        // store opens in it.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "media");
        DataManager::getInstance().init(dir.string() + "/", "tarsiccore.db");
        // Stored before any program is created, since makeProgramOf asks for a layout by tplID 1.
        LayoutTemplates::setSystemTplInfo(
            DataManager::getInstance(), LayoutTemplates::defaultDocument());
        editor = std::make_unique<ProgramEditor>(requester, DataManager::getInstance(), ftp);
        std::string bytes(kMediaBytes, '\0');
        for (int i = 0; i < 200; ++i) {
            // Each file gets its own content: the first byte is i * 7 modulo 256, which differs
            // for every i below 256 (file 1 starts with 7, file 37 with 259 - 256 = 3). Equal
            // files would share one digest. Raising the count above 256 would bring repeats.
            for (std::size_t b = 0; b < bytes.size(); ++b)
                bytes[b] = static_cast<char>((b * 131 + static_cast<std::size_t>(i) * 7) & 0xFF);
            const std::string path = (dir / "media" / ("m" + std::to_string(i) + ".mp4")).string();
            std::ofstream(path, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            media.push_back(path);
        }
    }
    ~Setup()
    {
        // The editor was given the store, so it goes first; the store closes next, and only then
        // is the folder holding its database removed.
        editor.reset();
        DataManager::getInstance().close();
        std::filesystem::remove_all(dir);
    }

    // Built on the first call, which the benchmarks make before their timed loops, so writing the
    // media is not measured.
    static Setup& get()
    {
        static Setup setup;
        return setup;
    }

    // Makes the first `files` media cold again. The count must match the one given to
    // makeProgramOf, which uses the same leading entries of `media`.
    void forgetDigests(int files)
    {
        for (int i = 0; i < files; ++i)
            DataManager::getInstance().deleteDataFromMediaPath(media[static_cast<std::size_t>(i)]);
    }
};

// An error reported before the timed loop keeps that loop from running; one reported inside it
// ends the loop.
void answerTo(unsigned short code, const char* text, benchmark::State& state)
{
    if (code != 0)
        state.SkipWithError(text);
}

// A program of `widgets` video widgets over `files` media files, every widget naming its file
// by an old path that the write's media-path list changes to the file.
struct Program {
    std::int64_t id = 0;
    std::string playlist;
    std::string request;
};

Program makeProgramOf(benchmark::State& state, int widgets, int files)
{
    Setup& s = Setup::get();
    Program p;
    s.editor->createProgram(
        R"({"name":"bench","width":1920,"height":1080,"tplID":1,"winInfo":{"width":1,"height":1,"left":0,"top":0,"zindex":0,"index":0}})",
        [&](unsigned short code, const char* text) {
            answerTo(code, text, state);
            // The id is used as soon as createProgram returns, so this relies on the callback
            // running within the call.
            p.id = json::parse(text)["onSuccess"]["programID"].get<std::int64_t>();
        });
    json tasks = json::array();
    // Widgets share files in turn: with 100 over 40, widget 40 names old/0 again, so files 0 to 19
    // are used three times and 20 to 39 twice. 500 over 200 keeps the same 2.5 widgets a file.
    for (int w = 0; w < widgets; ++w)
        tasks.push_back({{"widgetMediaType", "VIDEO"},
            {"widget",
                {{"type", "VIDEO"}, {"duration", 5000},
                    {"originalDataSource", "old/" + std::to_string(w % files)}}}});
    s.editor->addWidget(
        json {{"programID", p.id}, {"pageID", 1}, {"widgetContainerID", 1}, {"taskInfo", tasks}}
            .dump(),
        [&](unsigned short code, const char* text) { answerTo(code, text, state); });
    json changes = json::array();
    for (int f = 0; f < files; ++f)
        changes.push_back({{"oldPath", "old/" + std::to_string(f)},
            {"newPath", s.media[static_cast<std::size_t>(f)]}});
    // Taken before any write, while the widgets still name the old paths, so that each round can
    // start from it.
    p.playlist = DataManager::getInstance().getStringFromProgramID(p.id, TarsicFieldName::PLAYLIST);
    p.request = json {{"outPutPath", (s.dir / "out").string()}, {"programID", p.id},
        {"mediasPath", changes}}
                    .dump();
    return p;
}

void BM_WriteFolderCold(benchmark::State& state)
{
    const int widgets = static_cast<int>(state.range(0));
    const int files = static_cast<int>(state.range(1));
    Setup& s = Setup::get();
    const Program p = makeProgramOf(state, widgets, files);
    for (auto _ : state) {
        state.PauseTiming();
        // Puts back the saved playlist, so every write has the same paths to change whatever the
        // one before left in the store. Both resets stay outside the timing.
        DataManager::getInstance().setStringWithProgramID(
            p.id, TarsicFieldName::PLAYLIST, p.playlist);
        s.forgetDigests(files);
        state.ResumeTiming();
        s.editor->makeProgram(
            p.request, [&](unsigned short code, const char* text) { answerTo(code, text, state); });
    }
    state.counters["widgets"] = widgets;
}
// Both counts grow fivefold between the two rows, so linear cost gives a ratio of 5 and the limit
// of 6 leaves a fifth on top.
BENCHMARK(BM_WriteFolderCold)
    ->Args({100, 40})
    ->Args({500, 200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Naming the media of one write: every file hashed (cold) or found in the store (warm).
void BM_MediaNames(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    Setup& s = Setup::get();
    TarsicCommon common;
    for (const std::string& path : s.media)
        common.getFileMD5(path); // fills the cache
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            s.forgetDigests(200);
            state.ResumeTiming();
        }
        // A new namer for each pass, so that nothing an earlier one held can stand in for the
        // store's cache.
        MediaNamer names(common);
        for (const std::string& path : s.media)
            benchmark::DoNotOptimize(names.mediaName(path));
    }
    state.counters["warm"] = warm ? 1 : 0;
}
BENCHMARK(BM_MediaNames)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Prints as the console reporter does and also keeps each benchmark's median real time, keyed by
// run name, for main to compare.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                && !run.error_occurred)
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Run names carry the repetition count ("BM_MediaNames/0/repeats:3/real_time").
    auto time = [&](const std::string& prefix) {
        for (const auto& [name, value] : reporter.m_times)
            if (name.rfind(prefix, 0) == 0)
                return value;
        return -1.0;
    };
    bool ok = true;
    const double small = time("BM_WriteFolderCold/100/40/");
    const double large = time("BM_WriteFolderCold/500/200/");
    // When a filter leaves out either row, the ratio is neither printed nor judged.
    if (small > 0 && large > 0) {
        const double ratio = large / small;
        std::printf(
            "folder write: %.1f ms for 100 widgets over 40 files, %.1f ms for 500 over 200; "
            "ratio %.2f (limit 6.00)\n",
            small, large, ratio);
        // Exactly 6.00 passes: 40 ms against 210 ms gives 5.25 and passes, 250 ms gives 6.25 and
        // fails.
        ok = ok && ratio <= 6.0;
    }
    const double cold = time("BM_MediaNames/0/");
    const double warm = time("BM_MediaNames/1/");
    if (cold > 0 && warm > 0) {
        const double share = warm / cold;
        std::printf("media naming of 200 files: %.2f ms cold, %.2f ms warm; warm share %.3f "
                    "(limit 0.100)\n",
            cold, warm, share);
        // Here the limit itself fails: 200 ms cold and 15 ms warm give 0.075 and pass, 20 ms warm
        // does not.
        ok = ok && share < 0.10;
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
