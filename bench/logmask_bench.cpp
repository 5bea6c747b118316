// What the log's mask costs on a request of about 400 KB with a password beside it, nested far
// deeper than the SDK reads or of a shape it reads: the request's form for a begin line
// (maskRequest) beside the mask alone (maskSecrets), measured in the same run.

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

// A request of the same size the SDK reads: a program's pages with a password beside them.
const std::string& flatRequest()
{
    static const std::string text = [] {
        std::string t = R"({"sn":"T1","password":"pw","pages":[)";
        for (int i = 0; t.size() < 400 * 1024; ++i)
            t += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i)
                + R"(,"name":"page","widgets":[{"type":"text","value":"hello"}]})";
        return t + "]}";
    }();
    return text;
}

void BM_MaskSecretsFlatRequest(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LogMask::maskSecrets(flatRequest()));
    state.counters["bytes"] = static_cast<double>(flatRequest().size());
}

void BM_MaskRequestFlatRequest(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LogMask::maskRequest(flatRequest()));
    state.counters["bytes"] = static_cast<double>(flatRequest().size());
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

// The request of an ordinary call, without a secret: what every begin line pays.
void BM_MaskRequestSmallRequest(benchmark::State& state)
{
    const std::string small = R"({"sn":"BENCH-0001","volume":30})";
    for (auto _ : state)
        benchmark::DoNotOptimize(LogMask::maskRequest(small));
}

} // namespace

BENCHMARK(BM_MaskSecretsDeepRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskRequestDeepRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskSecretsFlatRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskRequestFlatRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskRequestSmallRequest);

BENCHMARK_MAIN();
