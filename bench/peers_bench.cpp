// The peers' scene of bench/README.md (bench/peers/love/main.lua draws it in LÖVE) through our renderer: a
// grid of 20 x 20 props over the 800x480 design, alternately rounded rectangles with an outline and circles,
// every other row sliding sideways and back over a second. A frame is the rows moved and the window brought
// up to date (as the desktop program draws), or drawn whole.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/display/stage.hpp"
#include "platform/render/renderer.hpp"

namespace km {
namespace {

Rgba rgb(double r, double g, double b) {
    auto c = [](double v) { return Rgba(std::lround(v * 255)); };
    return c(r) << 24 | c(g) << 16 | c(b) << 8 | 0xff;
}

Library peerLibrary() {
    Library lib;
    Symbol row;
    row.name = "Row";
    Placement art;
    art.keys = {Keyframe{}};
    for (int col = 0; col < 20; ++col) {
        Shape s;
        s.fill.kind = Fill::Kind::Solid;
        if (col % 2 == 0) {
            s.kind = Shape::Kind::Rect;
            s.rect = {20.0 + col * 38, 0, 30, 18};
            s.radius = 4;
            s.fill.colour.rgba = rgb(0.96, 0.89, 0.76);
            s.stroke = {{rgb(0.42, 0.31, 0.16), {}}, 1};
        } else {
            s.kind = Shape::Kind::Ellipse;
            s.rect = {20.0 + col * 38 + 6, 0, 18, 18};
            s.fill.colour.rgba = rgb(0.16, 0.5, 0.73);
        }
        art.shapes.push_back(s);
    }
    row.layers = {art};
    lib.symbols["Row"] = row;
    Symbol scene;
    scene.name = "Scene";
    Placement back;
    back.keys = {Keyframe{}};
    Shape sky;
    sky.rect = {0, 0, 800, 480};
    sky.fill.kind = Fill::Kind::Solid;
    sky.fill.colour.rgba = rgb(0.17, 0.23, 0.33);
    back.shapes = {sky};
    scene.layers.push_back(back);
    for (int r = 0; r < 20; ++r) {
        Placement p;
        p.name = "row" + std::to_string(r);
        p.symbol = "Row";
        Keyframe k;
        k.y = 12.0 + r * 23;
        p.keys = {k};
        scene.layers.push_back(p);
    }
    lib.symbols["Scene"] = scene;
    return lib;
}

// The odd rows' places at frame n.
void move(Clip& scene, int n) {
    double shift = std::sin(n / 30.0 * 2 * M_PI) * 12;
    for (int r = 1; r < 20; r += 2) scene.at("row" + std::to_string(r)).setX(shift);
}

template <bool Whole>
void BM_PeerScene(benchmark::State& state) {
    static const Library lib = peerLibrary();
    Stage stage(lib);
    Renderer renderer(lib);
    ClipPtr scene = stage.create("Scene", "scene");
    stage.root().addChild(scene);
    Image image;
    image.width = int(state.range(0)), image.height = int(state.range(1));
    Matrix toImage = designToImage(image.width, image.height);
    int n = 0;
    renderer.draw(stage.root(), image, toImage);
    for (auto _ : state) {
        move(*scene, ++n);
        stage.runOneFrame();
        if (Whole) {
            renderer.draw(stage.root(), image, toImage);
        } else {
            renderer.update(stage.root(), image, toImage);
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1200, 720})->Args({2560, 1440});
    b->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
}
BENCHMARK_TEMPLATE(BM_PeerScene, false)->Name("PeerScene/changed")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_PeerScene, true)->Name("PeerScene/whole")->Apply(sizes);

}  // namespace
}  // namespace km

BENCHMARK_MAIN();
