// Reading the game's content: the whole folder at once, as the content tests do.
//
//   bench_content_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

#include "platform/content/loader.hpp"

namespace km {
namespace {

const std::filesystem::path kContent = KM_SOURCE_CONTENT_DIR;

void BM_LoadEverything(benchmark::State& state) {
    for (auto _ : state) {
        LoadResult r = loadLibrary(kContent);
        if (!r.library) throw std::runtime_error(r.error);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LoadEverything)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace km

BENCHMARK_MAIN();
