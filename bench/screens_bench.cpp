// The game's own screens, reached headless by scenario scripts: its first frame drawn by a new renderer, a
// full redraw of each still screen, and the frames of an animation (frame tick plus drawing) as the desktop
// program draws them, only what changed.
//
//   bench_screens_bench --benchmark_filter=Redraw/switchboard
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/renderer.hpp"
#include "tools/scenario/session.hpp"
#include "tools/scenario/shell_game.hpp"
#include "tools/scenario/ways.hpp"

namespace km {
namespace {

const Library& library() {
    static const Library lib = [] {
        LoadResult r = loadLibrary(std::filesystem::path(KM_SOURCE_CONTENT_DIR));
        if (!r.library) throw std::runtime_error(r.error);
        return std::move(*r.library);
    }();
    return lib;
}

const std::string kToRoom1 = scenario::wayToLevel1() + "tap @level.Play_level\n";

// The scenes, each a script from the start of the app.
const std::map<std::string, std::string>& scenes() {
    static const std::map<std::string, std::string> s = {
        {"start", ""},
        {"loader", "wait 990\n"},
        {"level-select", scenario::wayToLevelSelect()},
        {"room1", kToRoom1},
        {"cupboard", kToRoom1 + R"(
tap @room.m6
tap @room.m6.m6_1.clickmc
until @room.m6.m6_1.label = a3 within 1000
tap @room.m6.m6_1.c1
tap @room.m6.m6_1.c2
tap @room.m6.m6_1.c3
tap @room.m6.m6_1.c4
until @room.m6.m6_1.label = a5 within 1000
)"},
        {"switchboard", kToRoom1 + R"(
tap @level.RightBtn
tap @room.m20
)"},
        {"automaton", kToRoom1 + "tap @room.m9\n"},
    };
    return s;
}

// A headless run of the game brought to a scene.
struct Run {
    std::ostringstream out;
    scenario::Session session;
    explicit Run(const std::string& scene)
        : session(library(), scenario::shellStarter(gameLevels()), std::nullopt, out, false) {
        auto parsed = scenario::parseScript(scenes().at(scene), scene);
        if (!parsed.script) throw std::runtime_error(scene + ": " + parsed.error.message);
        auto outcome = session.run(*parsed.script);
        if (!outcome.passed)
            throw std::runtime_error(scene + ": line " + std::to_string(outcome.line) + ": " +
                                     outcome.message);
    }
    Stage& stage() { return *session.stage(); }
};

// One full redraw, apart so that instruction counts can be taken of it alone:
//   valgrind --tool=callgrind --toggle-collect='*redrawWhole*' bench_screens_bench --benchmark_filter=...
[[gnu::noinline]] void redrawWhole(Renderer& renderer, Stage& stage, Image& image, const Matrix& toImage) {
    renderer.draw(stage.root(), image, toImage);
    benchmark::DoNotOptimize(image.pixels.data());
}

// The whole picture drawn again, the caches warm (shadows are kept from their second frame on).
void BM_Redraw(benchmark::State& state, std::string scene) {
    Run run(scene);
    Renderer renderer(library());
    Image image;
    image.width = int(state.range(0)), image.height = int(state.range(1));
    Matrix toImage = designToImage(image.width, image.height);
    for (int warm = 0; warm < 2; ++warm) renderer.draw(run.stage().root(), image, toImage);
    for (auto _ : state) redrawWhole(renderer, run.stage(), image, toImage);
}

// The game's first frame as the program shows it: a renderer made, nothing drawn before, its fonts opened.
void BM_FirstFrame(benchmark::State& state) {
    Run run("start");
    Image image;
    image.width = int(state.range(0)), image.height = int(state.range(1));
    Matrix toImage = designToImage(image.width, image.height);
    for (auto _ : state) {
        Renderer renderer(library());
        renderer.draw(run.stage().root(), image, toImage);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

// Frames of an animation, each a frame tick of the game and the drawing of the window.
void BM_Animate(benchmark::State& state, std::string scene, int frames) {
    Renderer renderer(library());
    Image image;
    image.width = int(state.range(0)), image.height = int(state.range(1));
    Matrix toImage = designToImage(image.width, image.height);
    for (auto _ : state) {
        Run run(scene);
        renderer.draw(run.stage().root(), image, toImage);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            run.stage().runOneFrame();
            renderer.update(run.stage().root(), image, toImage);
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / frames);  // reported per frame
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1200, 720})->Args({1920, 1080})->Args({2560, 1440});
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

const bool registered = [] {
    for (const char* scene : {"level-select", "room1", "cupboard", "switchboard", "automaton"})
        benchmark::RegisterBenchmark((std::string("Redraw/") + scene).c_str(), BM_Redraw, scene)
            ->Apply(sizes);
    benchmark::RegisterBenchmark("FirstFrame", BM_FirstFrame)->Apply(sizes);
    // The loader runs from its first second's rest through its animation; the automaton's bird goes round.
    // Each iteration starts the game again: a few of them.
    benchmark::RegisterBenchmark("Animate/loader", BM_Animate, "loader", 45)
        ->Apply(sizes)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("Animate/automaton", BM_Animate, "automaton", 60)
        ->Apply(sizes)
        ->UseManualTime()
        ->Iterations(3);
    return true;
}();

}  // namespace
}  // namespace km

BENCHMARK_MAIN();
