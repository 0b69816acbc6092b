// One frame of the desktop program: a frame tick of the stage, then the whole display tree drawn at window
// size. The scene is about 500 shapes: a grid of props (gradient cards with shadows and strokes, ellipses,
// polygons, paths, parameter colours), captions, a score field and two glowing props, on a timeline that
// moves half of the props every frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/display/path.hpp"
#include "platform/display/stage.hpp"
#include "platform/render/renderer.hpp"

namespace km {
namespace {

Shape shape(Shape::Kind kind, Rect r, Rgba colour) {
    Shape s;
    s.kind = kind;
    s.rect = r;
    s.fill.kind = Fill::Kind::Solid;
    s.fill.colour.rgba = colour;
    return s;
}

Placement placed(std::string name, std::string symbol, double x, double y) {
    Placement p;
    p.name = std::move(name);
    p.symbol = std::move(symbol);
    p.first = 1, p.last = 30;
    Keyframe k;
    k.x = x, k.y = y;
    p.keys = {k};
    return p;
}

Library sceneLibrary() {
    Library lib;
    lib.fonts["regular"] = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
    lib.fonts["bold"] = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";

    // A prop of five shapes in a 56 x 50 box.
    Symbol prop;
    prop.name = "Prop";
    Placement art;
    art.keys = {Keyframe{}};
    Shape card = shape(Shape::Kind::Rect, {0, 0, 56, 50}, 0);
    card.radius = 8;
    card.fill.kind = Fill::Kind::Linear;
    card.fill.to = {0, 50};
    card.fill.stops = {{0, {0xf4e4c1ff, {}}}, {1, {0xc9a66bff, {}}}};
    card.stroke = {{0x6b4f2aff, {}}, 1.5};
    card.shadow = Shadow{0, 3, 6, {0x00000055, {}}};
    Shape knob = shape(Shape::Kind::Ellipse, {20, 6, 16, 16}, 0);
    knob.fill.colour.param = "colour";
    Shape roof = shape(Shape::Kind::Polygon, {}, 0x7d4e24ff);
    roof.points = {{6, 44}, {28, 28}, {50, 44}};
    Shape leaf = shape(Shape::Kind::Path, {}, 0x2e8b57ff);
    leaf.contours = *flattenPath("M 8 8 Q 14 2 18 10 T 10 20 Z", nullptr);
    Shape glint = shape(Shape::Kind::Ellipse, {40, 8, 8, 5}, 0xffffffaa);
    glint.fill.kind = Fill::Kind::Radial;
    glint.fill.centre = {44, 10}, glint.fill.radius = 5;
    glint.fill.stops = {{0, {0xffffffff, {}}}, {1, {0xffffff00, {}}}};
    art.shapes = {card, knob, roof, leaf, glint};
    prop.layers = {art};
    lib.symbols["Prop"] = prop;

    // A row of eight props that slides across the room over the timeline.
    Symbol row;
    row.name = "Row";
    row.frames = 30;
    for (int i = 0; i < 8; ++i) {
        Placement p = placed("p" + std::to_string(i), "Prop", i * 64, 0);
        p.params["colour"] = i % 2 ? "#c0392b" : "#2980b9";
        p.keys[0].frame = 1;
        Keyframe end;
        end.frame = 30, end.x = i * 64 + 240;
        p.keys.push_back(end);
        row.layers.push_back(p);
    }
    lib.symbols["Row"] = row;

    Symbol scene;
    scene.name = "Scene";
    scene.frames = 30;
    Placement room;
    room.keys = {Keyframe{}};
    room.last = 30;
    Shape wall = shape(Shape::Kind::Rect, {0, 0, 800, 480}, 0);
    wall.fill.kind = Fill::Kind::Linear;
    wall.fill.to = {0, 480};
    wall.fill.stops = {{0, {0x2b3a55ff, {}}}, {1, {0x5d7290ff, {}}}};
    Shape floor = shape(Shape::Kind::Rect, {0, 380, 800, 100}, 0x3b2f2fff);
    room.shapes = {wall, floor};
    for (int i = 0; i < 10; ++i) {
        Shape caption;
        caption.kind = Shape::Kind::Text;
        caption.rect = {double(i % 5) * 160, i < 5 ? 8.0 : 440.0, 150, 30};
        caption.text = "Drawer " + std::to_string(i + 1);
        caption.textStyle.size = 18;
        caption.textStyle.colour.rgba = 0xffffffff;
        caption.textStyle.align = TextAlign::Centre;
        room.shapes.push_back(caption);
    }
    scene.layers.push_back(room);
    // Twelve rows, six of them sliding (each a timeline clip), six still.
    for (int r = 0; r < 12; ++r) {
        Placement p = placed("row" + std::to_string(r), r % 2 ? "Row" : "Prop", r % 2 ? -120 : 20.0 + r * 60,
                             40 + r * 28);
        scene.layers.push_back(p);
    }
    // 42 more props as a still grid: 96 in all.
    for (int i = 0; i < 42; ++i) {
        Placement p = placed("g" + std::to_string(i), "Prop", 20 + (i % 12) * 64, 200 + (i / 12) * 56);
        p.params["colour"] = "#f1c40f";
        scene.layers.push_back(p);
    }
    Placement score;
    score.name = "Scoretxt";
    score.last = 30;
    score.keys = {Keyframe{}};
    score.keys[0].x = 680, score.keys[0].y = 40;
    score.textField = TextField{{0, 0, 110, 30}, {}, "480"};
    score.textField->style.font = "bold";
    score.textField->style.size = 24;
    score.textField->style.colour.rgba = 0xffffffff;
    score.textField->style.align = TextAlign::Right;
    scene.layers.push_back(score);
    lib.symbols["Scene"] = scene;
    return lib;
}

void BM_FrameTickAndDraw(benchmark::State& state) {
    static const Library lib = sceneLibrary();
    Stage stage(lib);
    Renderer renderer(lib);
    ClipPtr main = stage.create("Scene", "main");
    stage.root().addChild(main);
    main->at("g3").setGlow(Glow{0x00ff00ff, 1, 30, 30, 2, 2, true, false});
    main->at("g7").setGlow(Glow{0x99ff00ff, 8, 7, 7, 7, 2, false, false});
    Image image;
    image.width = int(state.range(0)), image.height = int(state.range(1));
    Matrix toImage = designToImage(image.width, image.height);
    for (auto _ : state) {
        stage.runOneFrame();
        renderer.draw(stage.root(), image, toImage);
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameTickAndDraw)
    ->Args({800, 480})
    ->Args({1200, 720})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace km

BENCHMARK_MAIN();
