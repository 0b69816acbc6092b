// Reading the game's content: the whole folder at once (as the content tests do), what the game reads at its
// start (all but the levels' groups), and a level's group as the player enters the level.
//
//   bench_content_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/content/loader.hpp"

namespace km {
namespace {

const std::filesystem::path kContent = KM_SOURCE_CONTENT_DIR;
const std::set<std::string> kLevels = {"level1", "level2", "level3"};

void BM_LoadEverything(benchmark::State& state) {
    for (auto _ : state) {
        LoadResult r = loadLibrary(kContent);
        if (!r.library) throw std::runtime_error(r.error);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LoadEverything)->Unit(benchmark::kMillisecond);

void BM_LoadStart(benchmark::State& state) {
    for (auto _ : state) {
        ContentLibrary content(kContent, kLevels);
        if (!content.faults().empty()) throw std::runtime_error(content.faults()[0]);
        benchmark::DoNotOptimize(content.library());
    }
}
BENCHMARK(BM_LoadStart)->Unit(benchmark::kMillisecond);

void BM_LoadLevel(benchmark::State& state) {
    ContentLibrary content(kContent, kLevels);
    std::string group = "level" + std::to_string(state.range(0));
    for (auto _ : state) {
        ContentGroups::Hold hold = content.hold(group);
        if (!hold) throw std::runtime_error("cannot load " + group);
    }
}
BENCHMARK(BM_LoadLevel)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace km

BENCHMARK_MAIN();
