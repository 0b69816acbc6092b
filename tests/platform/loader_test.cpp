// The content loader: the fixture library read into symbols, the behaviour that data drives on a stage,
// every kind of bad content refused with its place, groups of content loaded on demand, and where the
// game's content is found.
#include "platform/content/loader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/content/loader_reader.hpp"
#include "platform/display/stage.hpp"

namespace km {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Feeds content to loadLibrary, loadLibraryText and ContentLibrary and checks either the library
// that comes out or the faults. The fixture tests share one read-only library, which `fixture()`
// loads on first use; tests that need other content write it into a TempFolder and load that. Bad
// content is kept in tables, where helpers such as `layersOfA` wrap a fragment into a whole file
// and a parameterised test loads one row at a time. The search for the content folder depends on
// an environment variable, which ScopedEnv puts back afterwards.
const fs::path kFixture = fs::path(KM_TEST_DATA_DIR) / "fixtures" / "library";

// Loads on the first call and keeps the result for the rest of the process. If the load failed,
// each call reports it and returns an empty library, so a caller gets a valid reference either
// way.
const Library& fixture() {
    static const LoadResult loaded = loadLibrary(kFixture);
    if (!loaded.library) ADD_FAILURE() << loaded.error;
    static const Library empty;
    return loaded.library ? *loaded.library : empty;
}

// Searches the symbol's own layers and takes the first of that name; nested symbols are not
// entered. A miss fails the test but still returns a reference, to a blank placement.
const Placement& layer(const std::string& symbol, const std::string& name) {
    const Symbol* s = fixture().find(symbol);
    if (s) {
        for (auto& p : s->layers)
            if (p.name == name) return p;
    }
    ADD_FAILURE() << "no placement " << name << " in " << symbol;
    static const Placement none;
    return none;
}

// A folder of content files for one test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        static int count = 0;
        // The process id keeps test programs that run side by side apart, and the counter does the
        // same for folders within one process.
        path_ = fs::path(::testing::TempDir()) /
                ("km_loader_" + std::to_string(getpid()) + "_" + std::to_string(count++));
        // An earlier process may have had the same id and left its folder behind; stale files in
        // it would be loaded along with the test's own.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error code does not throw on a failed removal, which matters in a
        // destructor. A folder that cannot be removed is left.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const {
        // Names may contain folders, such as "b/c.jsonc", and a file stream does not create them.
        fs::create_directories((path_ / name).parent_path());
        // Binary mode keeps the bytes as given. The stream is a temporary, so the file is closed
        // and complete when the statement ends, before a load reads it.
        std::ofstream(path_ / name, std::ios::binary) << text;
    }

private:
    fs::path path_;
};

// [SECTION] the fixture library

TEST(LoaderFixture, ReadsTimelinesLabelsStopsAndMasks) {
    const Library& lib = fixture();
    std::vector<std::string> names;
    for (auto& [name, s] : lib.symbols) names.push_back(name);
    EXPECT_THAT(names, ElementsAre("Bulb", "Button", "Gallery", "Hall", "Lamp"));
    // The lines below dereference what `find` returns, so the test has to end here if symbols are
    // missing.
    ASSERT_EQ(names.size(), 5u);

    const Symbol& lamp = *lib.find("Lamp");
    EXPECT_EQ(lamp.file, "props.jsonc");
    EXPECT_EQ(lamp.frames, 12);
    EXPECT_EQ(lamp.labels, (std::map<std::string, int>{{"broken", 10}, {"off", 1}, {"on", 6}}));
    EXPECT_EQ(lamp.stops, (std::set<int>{1, 6, 10})) << "\"stops\": \"labels\" stops on every labelled frame";
    // A placement without frames is on the whole timeline; [6, 9] only there.
    EXPECT_EQ(std::make_pair(lamp.layers[0].first, lamp.layers[0].last), std::make_pair(1, 12));
    EXPECT_EQ(std::make_pair(lamp.layers[2].first, lamp.layers[2].last), std::make_pair(6, 9));

    const Symbol& hall = *lib.find("Hall");
    EXPECT_EQ(hall.file, "rooms/hall.jsonc");
    EXPECT_EQ(hall.stops, (std::set<int>{1, 20}));
    // A symbol can have a mask, as Gallery does, and so can a single placement, as "window" does.
    // The window's mask must not turn up on Hall itself.
    EXPECT_FALSE(hall.mask);
    ASSERT_TRUE(lib.find("Gallery")->mask);
    EXPECT_EQ(lib.find("Gallery")->mask->w, 200);
    ASSERT_TRUE(layer("Hall", "window").mask);
    EXPECT_EQ(layer("Hall", "window").mask->w, 40);
}

TEST(LoaderFixture, ReadsPlacementsAndMergesShorthandIntoTheFirstKeyframe) {
    // "at" fills the first of the explicit keys, which carries the ease.
    const Placement& lamp = layer("Hall", "lamp");
    EXPECT_EQ(lamp.symbol, "Lamp");
    // A start is kept as text whether it was a label or a frame: "on" here, "10" for the placement
    // `late` below.
    EXPECT_EQ(lamp.start, "on");
    // Ends the test before the indexing below can run past the list.
    ASSERT_EQ(lamp.keys.size(), 2u);
    EXPECT_EQ(lamp.keys[0].frame, 1);
    EXPECT_EQ(lamp.keys[0].x, 100);
    EXPECT_EQ(lamp.keys[0].y, 50);
    EXPECT_EQ(lamp.keys[0].ease, Ease::Out);
    EXPECT_EQ(lamp.keys[1].frame, 11);
    EXPECT_EQ(lamp.keys[1].x, 300);
    // The values of a keyframe are optional. An unset one differs from 0, which would move the
    // lamp to the top edge.
    EXPECT_FALSE(lamp.keys[1].y) << "unset values carry over";
    EXPECT_EQ(lamp.keys[1].rotation, 90);

    // Keys that begin after the placement: the shorthand becomes a keyframe of its own at the first frame.
    const Placement& late = layer("Hall", "late");
    EXPECT_EQ(std::make_pair(late.first, late.last), std::make_pair(10, 20));
    EXPECT_EQ(late.start, "10");
    EXPECT_FALSE(late.pointer);
    ASSERT_EQ(late.keys.size(), 3u);
    EXPECT_EQ(late.keys[0].frame, 10);
    EXPECT_EQ(late.keys[0].scaleX, 0.5);
    EXPECT_EQ(late.keys[0].scaleY, 0.25);
    EXPECT_EQ(late.keys[0].alpha, 0.8);
    EXPECT_EQ(late.keys[0].visible, false);
    // The shorthand gave no position, so the keyframe made from it must leave x unset rather than
    // store a default.
    EXPECT_FALSE(late.keys[0].x);
    EXPECT_EQ(late.keys[1].frame, 15);
    EXPECT_EQ(late.keys[1].ease, Ease::Step);

    const Placement& flash = layer("Hall", "flash");
    // A placement on a single frame has the same first and last frame.
    EXPECT_EQ(std::make_pair(flash.first, flash.last), std::make_pair(10, 10));
    ASSERT_EQ(flash.keys.size(), 1u);
    EXPECT_EQ(flash.keys[0].scaleX, 2);
    EXPECT_EQ(flash.keys[0].scaleY, 2);

    EXPECT_EQ(layer("Hall", "play").params,
              (std::map<std::string, std::string>{{"caption", "Play"}, {"colour", "#c0392b"}}));
    EXPECT_FALSE(layer("Hall", "cover").pointer);
    EXPECT_TRUE(layer("Hall", "play").pointer);
}

TEST(LoaderFixture, ReadsShapesColoursGradientsAndText) {
    const Library& lib = fixture();
    const auto& button = lib.find("Button")->layers[0].shapes;
    ASSERT_EQ(button.size(), 2u);
    EXPECT_EQ(button[0].kind, Shape::Kind::Rect);
    EXPECT_EQ(button[0].radius, 6);
    EXPECT_EQ(button[0].fill.kind, Fill::Kind::Solid);
    // A fill that refers to a parameter keeps the name, here without the dollar sign; the
    // placement supplies the value, as "play" does with #c0392b.
    EXPECT_EQ(button[0].fill.colour.param, "colour");
    // Colours are held as red, green, blue and alpha from the high byte down, so an opaque one
    // ends in ff.
    EXPECT_EQ(button[0].stroke.colour.rgba, 0x1b2631ffu);
    EXPECT_EQ(button[0].stroke.width, 2);
    ASSERT_TRUE(button[0].shadow);
    EXPECT_EQ(button[0].shadow->dy, 3);
    EXPECT_EQ(button[0].shadow->blur, 6);
    EXPECT_EQ(button[0].shadow->colour.rgba, 0x00000066u) << "the default shadow colour";
    EXPECT_EQ(button[1].kind, Shape::Kind::Text);
    // Unlike the colour, the text keeps its "$", since it is stored as one plain string.
    EXPECT_EQ(button[1].text, "$caption");
    EXPECT_EQ(button[1].textStyle.font, "bold");
    EXPECT_EQ(button[1].textStyle.size, 14);
    EXPECT_EQ(button[1].textStyle.colour.rgba, 0xffffffffu);
    EXPECT_EQ(button[1].textStyle.align, TextAlign::Centre);

    // The circle and the ellipse keep their bounding boxes; the radial gradient keeps alpha in its stops.
    const Shape& glow = lib.find("Lamp")->layers[2].shapes[0];
    EXPECT_EQ(glow.kind, Shape::Kind::Ellipse);
    // This is the box of a circle with radius 30 round (0, -8): -8 - 30 gives the top at -38, and
    // both sides are 60.
    EXPECT_EQ(std::vector<double>({glow.rect.x, glow.rect.y, glow.rect.w, glow.rect.h}),
              std::vector<double>({-30, -38, 60, 60}));
    EXPECT_EQ(glow.fill.kind, Fill::Kind::Radial);
    EXPECT_EQ(glow.fill.radius, 30);
    ASSERT_EQ(glow.fill.stops.size(), 2u);
    // The two stops share their colour and differ in alpha: cc is 204 of 255, or 0.8, and 00 is
    // fully transparent.
    EXPECT_EQ(glow.fill.stops[0].colour.rgba, 0xfff6b0ccu);
    EXPECT_EQ(glow.fill.stops[1].colour.rgba, 0xfff6b000u);
    EXPECT_EQ(lib.find("Lamp")->layers[0].shapes[0].points.size(), 4u);

    const auto& gallery = lib.find("Gallery")->layers[0].shapes;
    ASSERT_EQ(gallery.size(), 5u);
    EXPECT_EQ(gallery[0].fill.kind, Fill::Kind::Linear);
    EXPECT_EQ(gallery[0].fill.to.y, 20);
    ASSERT_EQ(gallery[0].fill.stops.size(), 3u);
    EXPECT_EQ(gallery[0].fill.stops[1].offset, 0.5);
    EXPECT_EQ(gallery[0].fill.stops[1].colour.rgba, 0x888888ffu);
    EXPECT_EQ(gallery[1].rect.x, 40);
    EXPECT_EQ(gallery[1].rect.h, 20);
    EXPECT_EQ(gallery[1].alpha, 0.5);
    EXPECT_EQ(gallery[2].kind, Shape::Kind::Line);
    EXPECT_EQ(gallery[2].points.size(), 3u);
    EXPECT_EQ(gallery[2].stroke.width, 1) << "a stroke without a width is one pixel wide";
    EXPECT_EQ(gallery[2].stroke.colour.rgba, 0x000000ffu);

    // The path is flattened: one closed contour whose curves stay inside the path's box (0..50, 70..~95).
    const Shape& path = gallery[3];
    EXPECT_EQ(path.kind, Shape::Kind::Path);
    ASSERT_EQ(path.contours.size(), 1u);
    const Polyline& c = path.contours[0];
    ASSERT_GT(c.size(), 6u) << "curves are cut into segments";
    // A closed contour repeats its first point as its last, and the match is exact, not merely
    // near.
    EXPECT_EQ(c.front().x, c.back().x);
    EXPECT_EQ(c.front().y, c.back().y);
    // The 0.01 at the sides and the top leaves room for rounding when the curves are cut.
    for (auto& p : c) {
        EXPECT_TRUE(p.x >= -0.01 && p.x <= 50.01 && p.y >= 69.99 && p.y <= 101) << p.x << ", " << p.y;
    }

    // A text shape with nothing but its text and box takes the defaults.
    const Shape& text = gallery[4];
    EXPECT_EQ(text.text, "Hello");
    EXPECT_EQ(text.textStyle.size, 16);
    EXPECT_EQ(text.textStyle.font, "regular");
    EXPECT_EQ(text.textStyle.colour.rgba, 0x000000ffu);
    EXPECT_EQ(text.textStyle.align, TextAlign::Left);
    // The colour of a text belongs to its style, so the fill stays empty although the text is
    // drawn in black.
    EXPECT_EQ(text.fill.kind, Fill::Kind::None);

    const TextField& score = *layer("Hall", "Scoretxt").textField;
    EXPECT_EQ(score.text, "0");
    EXPECT_EQ(score.style.size, 22);
    EXPECT_EQ(score.style.align, TextAlign::Right);
    EXPECT_EQ(score.style.lineHeight, 1.5);
    EXPECT_EQ(score.box.w, 140);
    const TextField& caption = *layer("Hall", "caption").textField;
    EXPECT_EQ(caption.text, "");
    EXPECT_EQ(caption.style.font, "regular");
}

TEST(LoaderFixture, ResolvesFontAndSoundFilesAgainstTheFolder) {
    const Library& lib = fixture();
    // A missing font file loads (the renderer falls back); an absolute path stays as it is.
    EXPECT_EQ(lib.fonts.at("regular"), (kFixture / "fonts/Missing-Regular.ttf").lexically_normal().string());
    EXPECT_EQ(lib.fonts.at("bold"), "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    ASSERT_EQ(lib.sounds.count("Click"), 1u);
    // Compares the files the two paths lead to rather than their spelling, which also requires
    // that the sound exists.
    EXPECT_TRUE(fs::equivalent(lib.sounds.at("Click"), kFixture / "sounds" / "click.wav"));
}

// [SECTION] what the data drives on a stage

bool inside(const Clip* c, const Clip& ancestor) {
    // Climbs the parents, starting with the clip itself, so a clip counts as inside itself. A null
    // `c` gives false, which lets the result of a hit test that found nothing be passed straight
    // in.
    for (; c; c = c->parent())
        if (c == &ancestor) return true;
    return false;
}

TEST(LoaderFixture, DrivesClipsOnAStage) {
    // The stage works from the shared fixture library, so the changes below are made to clips and
    // not to symbols.
    Stage stage(fixture());
    ClipPtr hall = stage.create("Hall");
    stage.root().addChild(hall);
    EXPECT_FALSE(hall->playing()) << "a stop on frame 1";

    // The lamp starts on its label "on" and rests there; its bulb is a nested symbol.
    Clip& lamp = hall->at("lamp");
    // "on" is frame 6 of Lamp, and that frame has a stop, which is why the lamp does not play on.
    EXPECT_EQ(lamp.currentFrame(), 6);
    EXPECT_FALSE(lamp.playing());
    EXPECT_TRUE(lamp.child("bulb"));
    EXPECT_EQ(lamp.at("bulb").y(), -8);
    EXPECT_EQ(lamp.x(), 100);

    // Halfway between the keyframes of frames 1 and 11, eased out: 0.5 * (2 - 0.5) = 0.75 of the way.
    hall->gotoAndStop(6);
    EXPECT_EQ(&hall->at("lamp"), &lamp) << "a placement that spans both frames keeps its child";
    // Frame 6 is (6 - 1) / (11 - 1) = 0.5 of the way in time and 0.75 after the ease. That gives
    // 100 + 0.75 * 200 = 250 for x and 0.75 * 90 = 67.5 for the rotation; y has no second value
    // and stays at 50.
    EXPECT_DOUBLE_EQ(lamp.x(), 250);
    EXPECT_DOUBLE_EQ(lamp.y(), 50);
    EXPECT_DOUBLE_EQ(lamp.rotation(), 67.5);

    // Parameters of the placement, found from the button's own graphic too.
    Clip& play = hall->at("play");
    EXPECT_EQ(play.param("caption"), "Play");
    // Must hold before the first child is taken by index.
    ASSERT_EQ(play.numChildren(), 1);
    // The graphic was given no parameters of its own, so the lookup has to go on to its parent.
    EXPECT_EQ(play.children()[0]->param("colour"), "#c0392b");

    // The cover lies over the play button but never takes the pointer: the press reaches the button.
    Clip* pressed = stage.hitTarget({510, 410});
    EXPECT_TRUE(inside(pressed, play)) << (pressed ? pressed->path() : "nothing");
    // The window button shows (and takes presses on) only its left 40 pixels.
    Clip& window = hall->at("window");
    EXPECT_TRUE(inside(stage.hitTarget({610, 410}), window));
    // This point is 50 further right than the one before, so it lies past the 40 pixels the mask
    // leaves. The hidden part of the button lets the pointer through to what is behind it.
    EXPECT_EQ(stage.hitTarget({660, 410}), &hall->at("backdrop"));

    EXPECT_TRUE(hall->at("Scoretxt").isTextField());
    EXPECT_EQ(hall->at("Scoretxt").text(), "0");
    hall->at("Scoretxt").setText("7");
    EXPECT_EQ(hall->at("Scoretxt").text(), "7");
    EXPECT_EQ(hall->at("caption").text(), "");

    // Frame 10: "late" enters on its frame 10 with its shorthand look; "flash" is there for this frame only.
    hall->gotoAndStop("a2");
    Clip& late = hall->at("late");
    EXPECT_EQ(late.currentFrame(), 10);
    EXPECT_FALSE(late.visible());
    EXPECT_EQ(late.scaleX(), 0.5);
    EXPECT_EQ(late.alpha(), 0.8);
    // `late` is on the stage but invisible, and an invisible clip must not take the pointer.
    EXPECT_FALSE(inside(stage.hitTarget({2, 2}), late));
    EXPECT_EQ(hall->at("flash").scaleX(), 2);
    hall->gotoAndStop(17);
    // `child` answers null for a name that is not there, where `at` would give up the handler and
    // count a content error. This keeps the count at the end at 0.
    EXPECT_FALSE(hall->child("flash"));
    // Frame 17 is past the step key of frame 15. With any blending, x would already have left 20
    // on its way to the 40 it has at frame 20.
    EXPECT_EQ(late.x(), 20) << "a step key holds until the next key";
    hall->gotoAndStop(20);
    EXPECT_EQ(late.x(), 40);
    // A wrong name or a missing symbol on the way here would have been counted, even if the checks
    // above had passed.
    EXPECT_EQ(stage.log().contentErrors(), 0);
}

TEST(LoaderFixture, SeveralFoldersMakeOneLibrary) {
    TempFolder extra;
    extra.write("extra.jsonc",
                R"({ "symbols": { "Porch": { "layers": [ { "name": "lamp", "symbol": "Lamp" } ] } } })");
    // Porch places a Lamp that only the fixture folder defines, so references must be resolved
    // after both folders are read.
    LoadResult both = loadLibrary(std::vector{kFixture, extra.path()});
    ASSERT_TRUE(both.library) << both.error;
    EXPECT_TRUE(both.library->find("Porch"));
    EXPECT_TRUE(both.library->find("Hall"));

    // The same file on its own has nothing to resolve Lamp with, and is refused.
    LoadResult alone = loadLibrary(extra.path());
    EXPECT_FALSE(alone.library);
    EXPECT_THAT(alone.error, StartsWith("extra.jsonc: symbol Porch: layers[0].symbol: no file defines"));

    // A folder that is not there is an error of its own and must not pass for an empty library.
    LoadResult missing = loadLibrary(extra.path() / "nowhere");
    EXPECT_FALSE(missing.library);
    EXPECT_THAT(missing.error, HasSubstr("no such content folder"));
}

TEST(LoaderFixture, TheGamesFontsLoad) {
    // If the file cannot be read the text stays empty, and the checks for the two fonts cannot
    // pass.
    std::ifstream in(fs::path(KM_SOURCE_CONTENT_DIR) / "fonts.jsonc");
    std::stringstream text;
    text << in.rdbuf();
    // Loads from text under a given name, so the font files themselves are not needed for this
    // check.
    LoadResult r = loadLibraryText(text.str(), "fonts.jsonc");
    ASSERT_TRUE(r.library) << r.error;
    EXPECT_EQ(r.library->fonts.count("regular"), 1u);
    EXPECT_EQ(r.library->fonts.count("bold"), 1u);
}

// [SECTION] bad content

struct BadContent {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, text
    std::string place;                                       // how the message starts
    std::string problem;                                     // and what it says is wrong
};

// a.jsonc with one symbol "A" of this body.
std::vector<std::pair<std::string, std::string>> symbolA(const std::string& body) {
    // The body is pasted in as raw text. Rows can therefore hold what a JSON object in memory
    // could not, such as the same key twice or broken syntax.
    return {{"a.jsonc", R"({ "symbols": { "A": )" + body + " } }"}};
}
// a.jsonc with one symbol "A" of four frames and these layers.
std::vector<std::pair<std::string, std::string>> layersOfA(const std::string& layers) {
    // The four frames give the rows on spans, stops and keyframes a limit to break: a span of [2,
    // 9] is reported as outside 1..4.
    return symbolA(R"({ "frames": 4, "layers": [ )" + layers + " ] }");
}
// A key with its value but without braces, so that a row can put it beside other keys of the same
// placement.
const std::string kBox = R"("shapes": [ { "rect": [0, 0, 10, 10], "fill": "#000000" } ])";

// A shape of symbol A's one layer.
std::vector<std::pair<std::string, std::string>> shapeOfA(const std::string& shape) {
    return layersOfA(R"({ "shapes": [ )" + shape + " ] }");
}
// Symbols S0 .. S{n-1}, each placing the next; the last draws a box.
std::vector<std::pair<std::string, std::string>> nested(int n) {
    std::string text = R"({ "symbols": {)";
    for (int i = 0; i < n; ++i) {
        text += "\"S" + std::to_string(i) + "\": { \"layers\": [ { ";
        // With n = 3, S0 places S1, S1 places S2, and S2 draws the box that ends the chain.
        text += i + 1 < n ? "\"symbol\": \"S" + std::to_string(i + 1) + "\"" : kBox;
        text += " } ] },";
    }
    // Turns the comma after the last symbol into the brace that closes "symbols". This needs n to
    // be at least 1; with 0 it would overwrite the opening brace.
    text.back() = '}';
    return {{"a.jsonc", text + " }"}};
}

// A row must lead to exactly one fault, so apart from its own mistake it has to be valid. Some
// rows place a "B" that no file defines: a layer that is already broken is left out, so the
// missing symbol is not reported as a second fault. `what` also becomes the test's name, so two
// rows must still differ once blanks and signs are turned into underscores.
const BadContent kBadContent[] = {
    {"invalid JSON",
     {{"a.jsonc", "// first line\n{ \"symbols\": {\n  \"A\": { \"frames\": 2, }\n} }"}},
     "a.jsonc: invalid JSON at line 3, column 23",
     "expected string literal"},
    {"a number too large for any value", symbolA(R"({ "frames": 1e999 })"), "a.jsonc: invalid JSON at line 1",
     "number overflow"},
    {"a file that is not an object", {{"a.jsonc", "[1, 2]"}}, "a.jsonc: expected an object", "got a list"},
    {"an unknown key of a file",
     {{"a.jsonc", R"({ "symbol": {} })"}},
     "a.jsonc: symbol: unknown field",
     "known here: fonts, sounds, symbols"},
    {"an unknown key of a symbol", symbolA(R"({ "frame": 2 })"), "a.jsonc: symbol A: frame: unknown field",
     ""},
    {"an unknown key deep in a placement",
     layersOfA(R"({ "symbol": "B", "keys": [ { "frame": 1, "rotate": 5 } ] })"),
     "a.jsonc: symbol A: layers[0].keys[0].rotate: unknown field", "rotation"},
    {"an unknown key of a shape",
     layersOfA(R"({ "shapes": [ { "rect": [0, 0, 1, 1], "colour": "#000000" } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].colour: unknown field", ""},
    {"a key given twice", layersOfA(R"({ )" + kBox + R"(, "at": [1, 2], "at": [3, 4] })"),
     "a.jsonc: symbol A: layers[0].at: given twice", ""},
    {"a symbol given twice in one file",
     {{"a.jsonc", R"({ "symbols": { "A": {}, "A": { "frames": 2 } } })"}},
     "a.jsonc: symbol A: defined twice",
     ""},
    {"a wrong type", symbolA(R"({ "frames": "2" })"), "a.jsonc: symbol A: frames: expected a whole number",
     "got a string"},
    {"a fraction for a whole number", symbolA(R"({ "frames": 2.5 })"),
     "a.jsonc: symbol A: frames: ", "expected a whole number, got 2.5"},
    {"a wrong type in a list", layersOfA(R"({ "symbol": "B", "at": [1, "2"] })"),
     "a.jsonc: symbol A: layers[0].at[1]: expected a number", ""},
    {"a missing required field", layersOfA(R"({ "shapes": [ { "text": "Hi" } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].box: missing", ""},
    {"a keyframe without a frame", layersOfA(R"({ "symbol": "B", "keys": [ { "x": 1 } ] })"),
     "a.jsonc: symbol A: layers[0].keys[0].frame: missing", ""},
    {"a placement of nothing", layersOfA(R"({ "name": "door", "at": [1, 1] })"),
     "a.jsonc: symbol A: layers[0]: ", "needs one of symbol, shapes or textField"},
    {"a placement of two things", layersOfA(R"({ "symbol": "B", )" + kBox + " }"),
     "a.jsonc: symbol A: layers[0]: ", "has both symbol and shapes"},
    {"a shape of two kinds", layersOfA(R"({ "shapes": [ { "rect": [0, 0, 1, 1], "circle": [0, 0, 1] } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0]: ", "has both rect and circle"},
    {"a placed symbol that no file defines", layersOfA(R"({ "symbol": "Nowhere" })"),
     "a.jsonc: symbol A: layers[0].symbol: ", "no file defines a symbol \"Nowhere\""},
    {"a label outside the frames", symbolA(R"({ "frames": 4, "labels": { "a1": 1, "a2": 5 } })"),
     "a.jsonc: symbol A: labels.a2: ", "5 is outside 1..4"},
    {"a stop outside the frames", symbolA(R"({ "frames": 4, "stops": [1, 0] })"),
     "a.jsonc: symbol A: stops[1]: ", "0 is outside 1..4"},
    {"stops that are neither frames nor \"labels\"", symbolA(R"({ "stops": "label" })"),
     "a.jsonc: symbol A: stops: ", "\"labels\""},
    {"a frame span past the symbol's frames", layersOfA(R"({ )" + kBox + R"(, "frames": [2, 9] })"),
     "a.jsonc: symbol A: layers[0].frames[1]: ", "9 is outside 1..4"},
    {"a single frame outside the symbol's frames", layersOfA(R"({ )" + kBox + R"(, "frames": 0 })"),
     "a.jsonc: symbol A: layers[0].frames: ", "0 is outside 1..4"},
    {"a reversed frame span", layersOfA(R"({ )" + kBox + R"(, "frames": [3, 2] })"),
     "a.jsonc: symbol A: layers[0].frames: ", "reversed"},
    {"a keyframe outside the placement's frames",
     layersOfA(R"({ )" + kBox + R"(, "frames": [1, 3], "keys": [ { "frame": 1 }, { "frame": 4 } ] })"),
     "a.jsonc: symbol A: layers[0].keys[1].frame: ", "outside the placement's frames 1..3"},
    {"keyframes out of order",
     layersOfA(R"({ )" + kBox + R"(, "keys": [ { "frame": 3 }, { "frame": 2 } ] })"),
     "a.jsonc: symbol A: layers[0].keys[1].frame: ", "in order"},
    {"a keyframe value set twice",
     layersOfA(R"({ )" + kBox + R"(, "at": [1, 2], "keys": [ { "frame": 1, "y": 3 } ] })"),
     "a.jsonc: symbol A: layers[0].keys[0].y: ", "also given by \"at\""},
    {"one instance name on overlapping frames",
     layersOfA(R"({ "name": "door", )" + kBox + R"(, "frames": [1, 3] }, { )" + kBox +
               R"( }, { "name": "door", )" + kBox + R"(, "frames": [3, 4] })"),
     "a.jsonc: symbol A: layers[2].name: ", "\"door\" is also placed on frames 1..3 by layers[0]"},
    {"a symbol that contains itself", layersOfA(R"({ "name": "again", "symbol": "A" })"),
     "a.jsonc: symbol A: layers[0].symbol: ", "A contains itself (A -> A)"},
    {"an empty list of shapes",
     {{"a.jsonc", R"({ "symbols": { "B": { "layers": [ { "shapes": [] } ] } } })"}},
     "a.jsonc: symbol B: layers[0].shapes: ",
     "at least 1"},
    {"a symbol contained through another file",
     {{"a.jsonc", R"({ "symbols": { "B": { "layers": [ { "symbol": "C" } ] } } })"},
      {"b/c.jsonc",
       R"({ "symbols": { "C": { "layers": [ { "symbol": "D" } ] }, "D": { "layers": [ { "symbol": "B" } ] } } })"}},
     "a.jsonc: symbol B: layers[0].symbol: ",
     "B contains itself (B -> C -> D -> B)"},
    {"a symbol defined in two files",
     {symbolA("{}")[0], {"b.jsonc", R"({ "symbols": { "A": {} } })"}},
     "b.jsonc: symbol A: ",
     "already defined in a.jsonc"},
    {"a sound defined in two files",
     {{"a.jsonc", R"({ "sounds": { "Click": "click.wav" } })"},
      {"b.jsonc", R"({ "sounds": { "Click": "click.wav" } })"},
      {"click.wav", "RIFF"}},
     "b.jsonc: sounds.Click: ",
     "already defined in a.jsonc"},
    {"a font defined in two files",
     {{"a.jsonc", R"({ "fonts": { "bold": "a.ttf" } })"}, {"b.jsonc", R"({ "fonts": { "bold": "b.ttf" } })"}},
     "b.jsonc: fonts.bold: ",
     "already defined in a.jsonc"},
    {"a sound file that does not exist",
     {{"a.jsonc", R"({ "sounds": { "Click": "sounds/none.wav" } })"}},
     "a.jsonc: sounds.Click: ",
     "sounds/none.wav does not exist"},
    {"a colour of five digits", layersOfA(R"({ "shapes": [ { "rect": [0, 0, 1, 1], "fill": "#12345" } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].fill: ", "\"#12345\" is not a colour"},
    {"a colour by name", layersOfA(R"({ "textField": { "box": [0, 0, 1, 1], "colour": "red" } })"),
     "a.jsonc: symbol A: layers[0].textField.colour: ", "\"red\" is not a colour"},
    {"a bad colour in a gradient",
     layersOfA(
         R"({ "shapes": [ { "rect": [0, 0, 1, 1], "fill": { "linear": [0, 0, 1, 0], "stops": [[0, "#00000g"]] } } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].fill.stops[0][1]: ", "not a colour"},
    {"a parameter reference without a name",
     layersOfA(R"({ "shapes": [ { "rect": [0, 0, 1, 1], "fill": "$" } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].fill: ", "not a colour"},
    {"bad path data", layersOfA(R"({ "shapes": [ { "path": "M 0 0 L 10", "fill": "#000000" } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].path: ", "bad path data"},
    {"path data that draws nothing", layersOfA(R"({ "shapes": [ { "path": "M 5 5", "fill": "#000000" } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].path: ", "draws nothing"},
    {"a start on a label the placed symbol lacks",
     {{"a.jsonc", R"({ "symbols": { "A": { "layers": [ { "symbol": "B", "start": "a9" } ] },
                                    "B": { "frames": 2, "labels": { "a1": 1 } } } })"}},
     "a.jsonc: symbol A: layers[0].start: ",
     "\"a9\" is not a label of B"},
    {"a start past the placed symbol's frames",
     {{"a.jsonc",
       R"({ "symbols": { "A": { "layers": [ { "symbol": "B", "start": 3 } ] }, "B": { "frames": 2 } } })"}},
     "a.jsonc: symbol A: layers[0].start: ",
     "frame 3 is outside 1..2 of B"},
    {"an alpha above one", layersOfA(R"({ )" + kBox + R"(, "alpha": 1.5 })"),
     "a.jsonc: symbol A: layers[0].alpha: ", "1.5 is outside 0..1"},
    {"a negative size", layersOfA(R"({ "shapes": [ { "rect": [0, 0, -4, 1] } ] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].rect[2]: ", "-4 is below 0"},
    {"an unknown ease", layersOfA(R"({ )" + kBox + R"(, "keys": [ { "frame": 1, "ease": "bounce" } ] })"),
     "a.jsonc: symbol A: layers[0].keys[0].ease: ", "\"bounce\" is not an ease"},
    {"an unknown alignment", layersOfA(R"({ "textField": { "box": [0, 0, 1, 1], "align": "centre" } })"),
     "a.jsonc: symbol A: layers[0].textField.align: ", "left, center or right"},
    // Found by probing: a load that never ended, numbers that overflowed the geometry, a chain of symbols
    // that overflowed the stack.
    {"numbers after Z", shapeOfA(R"({ "path": "M 0 0 L 10 0 L 10 10 Z 5 5", "fill": "#000000" })"),
     "a.jsonc: symbol A: layers[0].shapes[0].path: ", "Z takes no numbers"},
    {"an infinite number in a path", shapeOfA(R"({ "path": "M 0 0 L 1e999 0 L 0 10 Z", "fill": "#000000" })"),
     "a.jsonc: symbol A: layers[0].shapes[0].path: ", "out of range"},
    {"a huge number in a path",
     shapeOfA(R"({ "path": "M 0 0 C 1e300 0 0 1e300 10 10 Z", "fill": "#000000" })"),
     "a.jsonc: symbol A: layers[0].shapes[0].path: ", "out of range"},
    {"a huge corner radius", shapeOfA(R"({ "rect": [0, 0, 1e300, 1e300], "radius": 1e300 })"),
     "a.jsonc: symbol A: layers[0].shapes[0].radius: ", "is outside 0..1000000"},
    {"a huge circle", shapeOfA(R"({ "circle": [0, 0, 1e300] })"),
     "a.jsonc: symbol A: layers[0].shapes[0].circle[2]: ", "is outside 0..1000000"},
    {"symbols nested too deep", nested(6000), "a.jsonc: symbol S", "nested more than 64 deep"},
    // Found by fuzzing: a blur that overflowed the renderer's blur boxes.
    {"a huge shadow blur",
     shapeOfA(R"({ "rect": [0, 0, 10, 10], "shadow": { "blur": 6e114, "colour": "#000000" } })"),
     "a.jsonc: symbol A: layers[0].shapes[0].shadow.blur: ", "is outside 0..1000"},
};

// GoogleTest finds this function by the argument's type and uses it to show a row by its
// description; without it, the raw bytes of the struct would be printed.
void PrintTo(const BadContent& c, std::ostream* os) {
    *os << c.what;
}

class LoaderRefuses : public ::testing::TestWithParam<BadContent> {};

TEST_P(LoaderRefuses, NamingFileSymbolAndField) {
    const BadContent& c = GetParam();
    TempFolder folder;
    // All files of the row are written before the load, since some faults arise only between two
    // files.
    for (auto& [name, text] : c.files) folder.write(name, text);
    LoadResult r = loadLibrary(folder.path());
    EXPECT_FALSE(r.library) << c.what;
    // Stops the test before the first fault is read from what may be an empty list. It also
    // catches faults that merely follow from the first.
    ASSERT_EQ(r.faults.size(), 1u) << c.what << ": one fault, nothing that follows from it:\n" << r.error;
    EXPECT_THAT(r.faults[0], StartsWith(c.place)) << c.what;
    EXPECT_THAT(r.faults[0], HasSubstr(c.problem)) << c.what;
}

// Runs the test once for each row, so a new kind of fault needs a new row and no new test.
INSTANTIATE_TEST_SUITE_P(EveryKindOfFault, LoaderRefuses, ::testing::ValuesIn(kBadContent),
                         [](const ::testing::TestParamInfo<BadContent>& param) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. The cast is needed because isalnum is undefined for the
                             // negative values a plain char can have.
                             for (char ch : std::string(param.param.what))
                                 name += std::isalnum((unsigned char)ch) ? ch : '_';
                             return name;
                         });

// [SECTION] every fault of a file

TEST(LoaderFaults, EveryFaultOfTheFilesIsListedWithItsPlace) {
    TempFolder folder;
    // Symbol A mixes broken layers with sound ones. Its last layer starts at frame 5 of B, but B's
    // own frame count is invalid, so that start cannot be judged and is not reported.
    folder.write("a.jsonc", R"({ "symbols": {
        "A": { "frames": 2, "labels": { "a1": 1, "a9": 9 }, "layers": [
            { "shapes": [ { "rect": [0, 0, 1, 1], "fill": "red" }, { "rect": [0, 0, -1, 1] } ] },
            { "symbol": "Nowhere" },
            { "symbol": "B", "alpha": 2 },
            { "symbol": "B", "start": 5 } ] },
        "B": { "frames": 0 },
        "C": { "layers": [ { "symbol": "C" } ] } } })");
    folder.write("b.jsonc",
                 R"({ "sounds": { "Click": "none.wav" }, "symbols": { "D": { "mask": [0, 0] } } })");
    LoadResult r = loadLibrary(folder.path());
    EXPECT_FALSE(r.library);
    // A broken layer is left out and the broken B is still known: neither reports more faults than its own.
    EXPECT_THAT(r.faults,
                ElementsAre(StartsWith("a.jsonc: symbol A: labels.a9: 9 is outside 1..2"),
                            StartsWith("a.jsonc: symbol A: layers[0].shapes[0].fill: "),
                            StartsWith("a.jsonc: symbol A: layers[0].shapes[1].rect[2]: "),
                            StartsWith("a.jsonc: symbol A: layers[2].alpha: "),
                            StartsWith("a.jsonc: symbol B: frames: "), StartsWith("b.jsonc: sounds.Click: "),
                            StartsWith("b.jsonc: symbol D: mask: "),
                            StartsWith("a.jsonc: symbol A: layers[1].symbol: no file defines"),
                            StartsWith("a.jsonc: symbol C: layers[0].symbol: C contains itself")))
        << r.error;
    // The error text is the same list with one fault to a line, in the same order.
    EXPECT_THAT(r.error, StartsWith(r.faults[0] + "\n" + r.faults[1] + "\n"));
}

TEST(LoaderFaults, AFileStopsAtTheLimitAndTheNextIsReadOn) {
    TempFolder folder;
    std::string symbols;
    // Thirty symbols with one fault each, which has to be more than the limit for a file or the
    // notice would not appear.
    for (int i = 0; i < 30; ++i)
        symbols += (i ? ", " : "") + ("\"S" + std::to_string(i) + "\": { \"frames\": 0 }");
    folder.write("a.jsonc", "{ \"symbols\": { " + symbols + " } }");
    folder.write("b.jsonc", R"({ "symbols": { "B": { "frames": 0 } } })");
    LoadResult r = loadLibrary(folder.path());
    // The limit's worth of faults from a.jsonc, one notice that there may be more, and the single
    // fault of b.jsonc. Counting from 0, the notice is therefore at index kPerFile.
    ASSERT_EQ(r.faults.size(), loader::Faults::kPerFile + 2) << r.error;
    EXPECT_THAT(r.faults[loader::Faults::kPerFile], StartsWith("a.jsonc: more faults may follow"));
    EXPECT_THAT(r.faults.back(), StartsWith("b.jsonc: symbol B: frames: "));
}

// What a file that does not parse defines is unknown: a placement of it elsewhere is not reported.
TEST(LoaderFaults, AFileThatDoesNotParseHidesNoOtherFault) {
    TempFolder folder;
    folder.write("a.jsonc", R"({ "symbols": { "A": { "frames": 2 )");
    // B has a fault of its own besides placing A, which shows that the second file is still read
    // and checked after the first one failed.
    folder.write("b.jsonc", R"({ "symbols": { "B": { "layers": [ { "symbol": "A" } ], "frames": -1 } } })");
    LoadResult r = loadLibrary(folder.path());
    EXPECT_THAT(r.faults,
                ElementsAre(StartsWith("a.jsonc: invalid JSON"), StartsWith("b.jsonc: symbol B: frames: ")))
        << r.error;
}

// [SECTION] groups loaded on demand

// The start's groups ("" and "shell") place the level's holder clip; the level's group waits to be held.
void writeGroups(const TempFolder& folder) {
    // This file lies directly in the folder and not in a group's subfolder, and so belongs to the
    // start.
    folder.write("fonts.jsonc", R"({ "fonts": { "regular": "none.ttf" } })");
    // Holder places a clip that only the level's group defines, so the start has a reference it
    // cannot resolve yet.
    folder.write("shell/main.jsonc", R"({ "symbols": {
        "Dot": { "layers": [ { "shapes": [ { "rect": [0, 0, 1, 1], "fill": "#ff0000" } ] } ] },
        "Holder": { "layers": [ { "name": "level", "symbol": "LevelClip" } ] } } })");
    // The level in turn places Dot from the shell: references run both ways between the two
    // groups.
    folder.write("level1/level.jsonc", R"({ "symbols": {
        "LevelClip": { "layers": [ { "name": "room", "symbol": "Room" }, { "name": "dot", "symbol": "Dot" } ] } } })");
    // A folder deeper down still belongs to the group of its first folder, so Room comes and goes
    // with "level1".
    folder.write("level1/rooms/room.jsonc", R"({ "symbols": {
        "Room": { "layers": [ { "name": "wall", "shapes": [ { "rect": [0, 0, 9, 9], "fill": "#00ff00" } ] } ] } } })");
}

TEST(ContentGroups, AGroupOnDemandJoinsTheLibraryWhileHeldAndWhatShowsItOutlivesItsRelease) {
    TempFolder folder;
    writeGroups(folder);
    // The second argument names the groups that wait to be held; the others are loaded by the
    // constructor.
    ContentLibrary content(folder.path(), {"level1"});
    ASSERT_THAT(content.faults(), ElementsAre());
    const Library& lib = content.library();
    EXPECT_TRUE(lib.find("Holder") && lib.find("Dot") && lib.fonts.count("regular"));
    // `complete` is false as long as a group is out. It lets the stage tell a symbol that may
    // still come from one that does not exist.
    EXPECT_FALSE(lib.find("LevelClip") || lib.find("Room") || lib.complete);
    EXPECT_TRUE(content.loaded("shell") && !content.loaded("level1"));

    Stage stage(lib);
    std::vector<std::string> logged;
    // The messages are kept only to be printed by the last check if it fails.
    stage.log().setSink([&](LogLevel, const std::string& m) { logged.push_back(m); });
    // Not loaded yet: the holder is made without its level, and that is no content error.
    EXPECT_FALSE(stage.create("Holder")->child("level"));
    EXPECT_EQ(stage.log().contentErrors(), 0);

    // The generation goes up by one for each load and for each release, so the differences below
    // count both.
    std::uint64_t before = lib.generation;
    // Two holds on one group share a single load, and the group stays in until the second of them
    // is gone.
    ContentGroups::Hold first = content.hold("level1"), second = content.hold("level1");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(lib.find("LevelClip") && lib.find("Room") && lib.complete);
    EXPECT_EQ(lib.generation, before + 1) << "held twice, loaded once";
    ClipPtr holder = stage.create("Holder");
    // `room` is kept apart from `holder` so that it can outlive both the clips above it and the
    // group.
    ClipPtr room = holder->child("level")->child("room");
    ASSERT_TRUE(room && room->child("wall"));

    first.reset();
    EXPECT_TRUE(lib.find("Room")) << "still held once";
    second.reset();
    // After the last hold, the group's symbols are out and the library is incomplete again, as it
    // was at the start.
    EXPECT_FALSE(lib.find("LevelClip") || lib.find("Room") || lib.complete);
    EXPECT_EQ(lib.generation, before + 2);
    // The clips made of it keep what they show (the sanitizers see any use of what was freed).
    holder.reset();
    EXPECT_EQ(room->symbol()->name, "Room");
    EXPECT_EQ(room->child("wall")->shapes()->at(0).rect.w, 9);
    // Held again, it is read again.
    EXPECT_TRUE(content.hold("level1") && lib.generation == before + 3);
    EXPECT_EQ(stage.log().contentErrors(), 0) << ::testing::PrintToString(logged);
}

// A row with the one file the level's group is to consist of, and the beginning of the one fault
// it must cause.
struct BadGroup {
    const char* what;
    const char* file;  // in level1/
    const char* text;
    const char* fault;
};

// The row that contains itself runs from LevelClip through the shell's Holder and back. Neither
// group shows that alone, so the check has to cover the new group together with what is already
// loaded, and it names the new group's file.
const BadGroup kBadGroups[] = {
    {"places a symbol of no group it may use", "a.jsonc",
     R"({ "symbols": { "LevelClip": { "layers": [ { "symbol": "Elsewhere" } ] } } })",
     "level1/a.jsonc: symbol LevelClip: layers[0].symbol: no file defines a symbol \"Elsewhere\""},
    {"takes a name of the start's", "a.jsonc", R"({ "symbols": { "LevelClip": {}, "Dot": {} } })",
     "level1/a.jsonc: symbol Dot: already defined in shell/main.jsonc"},
    {"defines a font", "a.jsonc", R"({ "fonts": { "bold": "b.ttf" }, "symbols": { "LevelClip": {} } })",
     "level1/a.jsonc: fonts: a group loaded on demand holds symbols only"},
    {"defines a sound", "a.jsonc", R"({ "sounds": { "Ding": "d.wav" }, "symbols": { "LevelClip": {} } })",
     "level1/a.jsonc: sounds: a group loaded on demand holds symbols only"},
    {"contains itself through the start's", "a.jsonc",
     R"({ "symbols": { "LevelClip": { "layers": [ { "symbol": "Holder" } ] } } })",
     "level1/a.jsonc: symbol LevelClip: layers[0].symbol: LevelClip contains itself (LevelClip -> Holder"},
    {"does not parse", "a.jsonc", R"({ "symbols": )", "level1/a.jsonc: invalid JSON"},
};

class ContentGroupRefused : public ::testing::TestWithParam<BadGroup> {};

// A group on demand is checked as a whole when it is held: its faults are logged as content errors and it
// stays out of the library; held again, it is tried again.
TEST_P(ContentGroupRefused, WithItsFaultsLoggedAndTheLibraryLeftAsItWas) {
    TempFolder folder;
    writeGroups(folder);
    // Takes away the valid level first, so that the row's file is all the group has.
    fs::remove_all(folder.path() / "level1");
    folder.write(std::string("level1/") + GetParam().file, GetParam().text);
    ContentLibrary content(folder.path(), {"level1"});
    // A broken group on demand must not stop the start: its faults appear only when it is held.
    ASSERT_THAT(content.faults(), ElementsAre());
    Log log;
    std::vector<std::string> errors;
    // Keeps only content errors, so messages of other levels cannot upset the exact list below.
    log.setSink([&](LogLevel level, const std::string& m) {
        if (level == LogLevel::ContentError) errors.push_back(m);
    });
    content.reportTo(&log);
    std::uint64_t before = content.library().generation;
    EXPECT_FALSE(content.hold("level1"));
    EXPECT_THAT(errors, ElementsAre(StartsWith(GetParam().fault)));
    EXPECT_FALSE(content.loaded("level1") || content.library().find("LevelClip"));
    // The generation would differ if the group had been put in and taken out again; a refused
    // group must not touch the library at all.
    EXPECT_EQ(content.library().generation, before);
    EXPECT_FALSE(content.hold("level1"));
    // The second attempt logs its fault again, one and one making two, so a failure is not
    // remembered.
    EXPECT_EQ(errors.size(), 2u);
}

// As with the table above, the descriptions become the test names and must stay distinct after the
// replacement.
INSTANTIATE_TEST_SUITE_P(EveryKindOfFault, ContentGroupRefused, ::testing::ValuesIn(kBadGroups),
                         [](const ::testing::TestParamInfo<BadGroup>& param) {
                             std::string name;
                             for (char ch : std::string(param.param.what))
                                 name += std::isalnum((unsigned char)ch) ? ch : '_';
                             return name;
                         });

TEST(ContentGroups, TheStartListsEveryFaultOfItsGroupsAndAGroupThatIsNoneIsNotHeld) {
    TempFolder folder;
    writeGroups(folder);
    folder.write("shell/bad.jsonc",
                 R"({ "symbols": { "Bad": { "frames": 0, "layers": [ { "symbol": "Gone" } ] } } })");
    // Bad has two mistakes: an invalid frame count, and a placement of a symbol that nothing
    // loaded so far defines.
    ContentLibrary broken(folder.path(), {"level1"});
    // "Gone" may be in the group not loaded: only the fault that is certain is listed.
    EXPECT_THAT(broken.faults(), ElementsAre(StartsWith("shell/bad.jsonc: symbol Bad: frames: ")));

    // Removed before the second library is made, which then reads the same folder without faults.
    fs::remove(folder.path() / "shell/bad.jsonc");
    // "level9" is announced as a group but has no folder. That is no fault at the start; only
    // holding it fails.
    ContentLibrary content(folder.path(), {"level1", "level9"});
    ASSERT_THAT(content.faults(), ElementsAre());
    EXPECT_TRUE(content.hold("shell") && content.hold(""));  // the start's: in already
    // The first name was announced but has no content, and the second was never announced. Both
    // give an empty hold.
    EXPECT_FALSE(content.hold("level9") || content.hold("nowhere"));
}

// [SECTION] where the content is found

class ScopedEnv {
public:
    // Keeps the pointer to the name and not a copy, so the name must outlive the object; a string
    // literal does.
    explicit ScopedEnv(const char* name) : name_(name) {
        // The value is copied at once, because the memory getenv returns may change with the next
        // setenv.
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    // Runs on an early return too, so a changed variable cannot leak into later tests, which share
    // the environment of the process.
    ~ScopedEnv() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            // A variable that was not set before is removed again, since unset and set to an empty
            // text are different states.
            unsetenv(name_);
        }
    }
    void set(const fs::path& v) const { setenv(name_, v.c_str(), 1); }
    void unset() const { unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(FindContentDir, TakesTheFolderNamedOrElseTheFirstPlaceThatExists) {
    ScopedEnv env("KM_CONTENT_DIR");
    // A value from the shell that started the tests would decide every lookup below, so it is
    // cleared first.
    env.unset();
    TempFolder root;
    fs::path exe = root.path() / "bin" / "kestrelmoor";
    fs::path share = root.path() / "share" / "kestrelmoor" / "content";
    fs::path beside = root.path() / "bin" / "content";
    fs::path own = root.path() / "mine";
    // Only the program's folder is made, without content, so that the first lookup finds nothing
    // near it.
    fs::create_directories(exe.parent_path());

    // The expected fallback depends on the machine: the installed folder if there is one,
    // otherwise the one in the source tree.
    fs::path built = fs::exists(KM_INSTALL_CONTENT_DIR) ? KM_INSTALL_CONTENT_DIR : KM_SOURCE_CONTENT_DIR;
    EXPECT_EQ(findContentDir(exe), fs::path(built).lexically_normal()) << "nothing beside the program";
    // From here on the places are created from the weakest to the strongest. The earlier ones
    // stay, so each lookup shows that the new place wins over those before it.
    fs::create_directories(share);
    EXPECT_EQ(findContentDir(exe), share);
    fs::create_directories(beside);
    EXPECT_EQ(findContentDir(exe), beside);
    // Set while the folder does not exist yet and two others do: the variable still decides, and
    // the search does not fall back to them.
    env.set(own);
    EXPECT_EQ(findContentDir(exe), own) << "a folder named outright is the one, there or not";
    fs::create_directories(own);
    EXPECT_EQ(findContentDir(exe), own);
}

}  // namespace
}  // namespace km
