// What the log's mask costs on a request nested far deeper than the SDK reads (about 400 KB,
// a password beside it): the request's form for a begin line (a check that it is JSON, then the
// mask) beside the mask alone, measured in the same run.

#include "logmask/logmask.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string& deepRequest()
{
    static const std::string text = [] {
        constexpr int depth = 400 * 1024 / 6;
        std::string t = R"({"sn":"T1","password":"pw","data":)";
        t.reserve(t.size() + 6 * depth + 2);
        for (int i = 0; i < depth; ++i)
            t += R"({"a":)";
        t += '1';
        t.append(depth, '}');
        return t + "}";
    }();
    return text;
}

void BM_MaskSecretsDeepRequest(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LogMask::maskSecrets(deepRequest()));
    state.counters["bytes"] = static_cast<double>(deepRequest().size());
}

void BM_MaskRequestDeepRequest(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LogMask::maskRequest(deepRequest()));
    state.counters["bytes"] = static_cast<double>(deepRequest().size());
}

} // namespace

BENCHMARK(BM_MaskSecretsDeepRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskRequestDeepRequest)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
