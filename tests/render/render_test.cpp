// The renderer: probe pixels of small scenes built in code.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/stage.hpp"
#include "platform/render/raster.hpp"
#include "platform/render/renderer.hpp"
#include "platform/render/text.hpp"
#include "tests/platform/library_builder.hpp"

namespace km {
namespace {

using test::graphic;
using test::instance;
using test::SymbolBuilder;

// Draws small scenes into images and compares pixels with values worked out from the geometry. A
// test puts symbols into lib, start places "Scene" on a new stage, and draw renders the stage's
// root, calling start first if there is no stage. Symbols therefore have to be in the library
// before start, and again clears everything between cases. Tests of kept results compare update or
// a repeated draw with a reference picture; the last ones cover row blending, PNG files and font
// opening. Shapes take colours as RGBA, images hold ARGB.
constexpr Rgba kBackground = 0x202020ff;
// The background as it is read back from an image: alpha moves from the low byte to the high one,
// so 0x202020ff becomes 0xff202020.
constexpr std::uint32_t kBackgroundArgb = 0xff202020;

// Pixels are laid out as 0xAARRGGBB, so red sits in bits 16 to 23: 0xffc0392b gives 0xc0.
int red(std::uint32_t p) {
    return int(p >> 16 & 0xff);
}
int green(std::uint32_t p) {
    return int(p >> 8 & 0xff);
}
int blue(std::uint32_t p) {
    return int(p & 0xff);
}
// Needs no mask: the shift of an unsigned 32-bit value leaves just the top eight bits.
int alphaOf(std::uint32_t p) {
    return int(p >> 24);
}

Shape rect(Rect r, Rgba colour, double radius = 0) {
    Shape s = test::box(r.x, r.y, r.w, r.h);
    s.fill.colour.rgba = colour;
    s.radius = radius;
    return s;
}

// Takes the fill of rect and swaps the kind, so r becomes the box that the ellipse touches on four
// sides.
Shape ellipse(Rect r, Rgba colour) {
    Shape s = rect(r, colour);
    s.kind = Shape::Kind::Ellipse;
    return s;
}

Shape text(std::string t, Rect box, Rgba colour, double size = 20, TextAlign align = TextAlign::Left) {
    Shape s;
    s.kind = Shape::Kind::Text;
    s.rect = box;
    s.text = std::move(t);
    s.textStyle.size = size;
    s.textStyle.colour.rgba = colour;
    s.textStyle.align = align;
    return s;
}

// The box around the pixels of an image region that differ from the background.
struct Ink {
    // The start values lie outside an image, so the first differing pixel replaces them. If none
    // differs they stay, and width and height come out negative: check count before using the box.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    // right and bottom are the last differing pixels, not one past them, hence the 1: left 30 and
    // right 59 make 30.
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// x1 and y1 are exclusive, and a negative value stands for the image's own edge, so the defaults
// cover the whole picture.
Ink inkOf(const Image& img, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = img.width;
    if (y1 < 0) y1 = img.height;
    Ink ink;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // An exact comparison: a pixel that an edge or a glow tints by a single step already
            // counts as ink.
            if (img.at(x, y) == kBackgroundArgb) continue;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    }
    return ink;
}

// One symbol per test, "Scene", put on a stage and drawn; 1 design pixel = 1 image pixel unless a size says
// otherwise.
class RenderTest : public ::testing::Test {
protected:
    // Puts the shapes into a single layer, which is why art finds them in the clip's first child.
    // Call it before start, which creates a clip from the symbol.
    void scene(std::vector<Shape> shapes) {
        SymbolBuilder(lib, "Scene", 1).layer(graphic(std::move(shapes)));
    }

    // The clip is held here as well as by the stage, so that tests can change it between draws. A
    // second call replaces stage, renderer and clip but keeps the library, as the table of pressed
    // buttons does for each of its rows.
    Clip& start() {
        stage = std::make_unique<Stage>(lib);
        renderer = std::make_unique<Renderer>(lib);
        clip = stage->create("Scene", "scene");
        stage->root().addChild(clip);
        return *clip;
    }
    // Starts over with an empty library, for the next case of a table.
    void again() {
        // Clip, renderer and stage go before the library is emptied, because they were made from
        // its symbols.
        clip.reset();
        renderer.reset();
        stage.reset();
        lib = {};
    }
    // The graphic child that holds the scene's shapes.
    Clip& art() { return *clip->children().at(0); }

    Image draw(int w = 160, int h = 120, std::optional<Matrix> m = std::nullopt, Rgba bg = kBackground) {
        // Tests that change a clip before the first picture call start themselves; the others get
        // the stage here. Later calls keep the same renderer, so whatever it keeps from one
        // picture is in play for the next.
        if (!stage) start();
        Image img;
        // Gives the size and leaves the pixels to the renderer.
        img.width = w, img.height = h;
        renderer->draw(stage->root(), img, m ? *m : Matrix{}, bg);
        return img;
    }

    // Declared first and so destroyed last, after the stage and the renderer that were built on
    // it.
    Library lib;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<Renderer> renderer;
    ClipPtr clip;
};

// [SECTION] shapes

TEST_F(RenderTest, FilledShapeHasItsColourInsideBackgroundOutsideAndAreaCoverageOnItsEdges) {
    // Left edge at x = 10.25 and right edge at 49.5: pixel 10 is three quarters covered, pixel 49 half.
    scene({rect({10.25, 10, 39.25, 30}, 0xff0000ff)});
    Image img = draw();
    EXPECT_EQ(img.at(30, 25), 0xffff0000u);
    EXPECT_EQ(img.at(5, 25), kBackgroundArgb);
    EXPECT_EQ(img.at(30, 45), kBackgroundArgb);
    // Coverage mixes the fill with the background: 32 + 223 x 0.75 = 199.25 at the left edge, and
    // 143.5 at the half-covered right one. Green falls to 16 there, half of the background's 32.
    EXPECT_NEAR(red(img.at(10, 25)), 0x20 + (0xff - 0x20) * 0.75, 2);
    EXPECT_NEAR(red(img.at(49, 25)), 0x20 + (0xff - 0x20) * 0.5, 2);
    EXPECT_NEAR(green(img.at(49, 25)), 0x20 * 0.5, 2);
    // Partial coverage changes the colour but not the alpha, since the background is opaque.
    for (int x = 0; x < img.width; ++x) EXPECT_EQ(alphaOf(img.at(x, 25)), 255) << x;
}

TEST_F(RenderTest, EllipseAndRoundedCornersLeaveTheCornersOfTheirBoxes) {
    scene({ellipse({0.5, 0, 60, 40}, 0x00ff00ff), rect({80, 0, 60, 40}, 0x0000ffff, 12)});
    Image img = draw();
    EXPECT_EQ(img.at(30, 20), 0xff00ff00u);
    EXPECT_EQ(img.at(2, 2), kBackgroundArgb);
    EXPECT_EQ(img.at(110, 20), 0xff0000ffu);
    // The corner's circle has its centre at (92, 12) and radius 12. The middle of this pixel is
    // about 14.8 away from it, so the pixel stays empty; x = 95 is past the curve.
    EXPECT_EQ(img.at(81, 1), kBackgroundArgb);
    EXPECT_EQ(img.at(95, 1), 0xff0000ffu);  // the straight top edge beside the corner
    // Exact coverage on a curve: the ellipse's rightmost point lies in the middle of pixel 60.
    EXPECT_NEAR(green(img.at(60, 20)), 0x20 * 0.5 + 0xff * 0.5, 12);
}

// Under the non-zero rule a point is filled when the turns around it do not add up to 0. Two
// contours in the same direction give 2 in the overlap, which is filled; opposite ones give 1 - 1
// = 0, a hole.
TEST_F(RenderTest, NonZeroWindingFillsOverlapsAndCutsHolesWithOppositeContours) {
    Shape same, opposite;
    same.kind = opposite.kind = Shape::Kind::Path;
    same.fill.kind = opposite.fill.kind = Fill::Kind::Solid;
    same.fill.colour.rgba = opposite.fill.colour.rgba = 0xffffffff;
    Polyline outer = {{0, 0}, {60, 0}, {60, 60}, {0, 60}};
    Polyline inner = {{20, 20}, {40, 20}, {40, 40}, {20, 40}};
    same.contours = {outer, inner};
    Polyline reversed(inner.rbegin(), inner.rend());
    // The second figure stands 80 pixels to the right, so (110, 30) is the middle of its hole and
    // (85, 30) lies in its ring.
    Polyline shifted = outer;
    for (auto& p : shifted) p.x += 80;
    for (auto& p : reversed) p.x += 80;
    opposite.contours = {shifted, reversed};
    scene({same, opposite});
    Image img = draw();
    EXPECT_EQ(img.at(30, 30), 0xffffffffu);
    EXPECT_EQ(img.at(110, 30), kBackgroundArgb);
    EXPECT_EQ(img.at(85, 30), 0xffffffffu);
}

TEST_F(RenderTest, StrokeRingsTheFillAndLinesGetRoundCaps) {
    Shape framed = rect({20, 20, 40, 40}, 0x0000ffff);
    // A stroke of 6 is centred on the outline, 3 pixels to each side. The top edge at y = 20 is
    // thus covered from 17 to 23, which puts 18 and 21 inside it and 14 outside.
    framed.stroke = {{0xffff00ff, {}}, 6};
    Shape line;
    line.kind = Shape::Kind::Line;
    line.points = {{80, 40}, {140, 40}};
    line.stroke = {{0xffffffff, {}}, 10};
    scene({framed, line});
    Image img = draw();
    EXPECT_EQ(img.at(40, 40), 0xff0000ffu);
    EXPECT_EQ(img.at(40, 18), 0xffffff00u);  // outer half of the stroke
    EXPECT_EQ(img.at(40, 21), 0xffffff00u);  // inner half, over the fill
    EXPECT_EQ(img.at(40, 14), kBackgroundArgb);
    EXPECT_EQ(img.at(110, 40), 0xffffffffu);
    EXPECT_EQ(img.at(110, 47), kBackgroundArgb);
    // The cap is a half disc of radius 5 around (80, 40). Pixel 77 is well within it, while the
    // middle of pixel (75, 35) is about 6.4 away.
    EXPECT_EQ(img.at(77, 40), 0xffffffffu);      // the cap reaches half the width past the end
    EXPECT_EQ(img.at(75, 35), kBackgroundArgb);  // and is round: its corner stays empty
}

TEST_F(RenderTest, AlphaIsTheProductOfShapeAndClipAlphas) {
    struct Case {
        double shapeAlpha, clipAlpha, expected;
    };
    // The two alphas multiply: 0.5 and 0.5 leave a quarter of the white, 32 + 223 x 0.25 = 87.75.
    // An alpha of 0 on the clip must leave the plain background.
    for (Case c :
         {Case{1, 1, 1}, Case{0.5, 1, 0.5}, Case{1, 0.5, 0.5}, Case{0.5, 0.5, 0.25}, Case{1, 0, 0}}) {
        // Each case defines "Scene" anew, so the symbol, stage and renderer of the case before
        // have to go.
        again();
        Shape s = rect({0, 0, 40, 40}, 0xffffffff);
        s.alpha = c.shapeAlpha;
        scene({s});
        start().setAlpha(c.clipAlpha);
        Image img = draw(60, 60);
        EXPECT_NEAR(red(img.at(20, 20)), 0x20 + (0xff - 0x20) * c.expected, 1.5)
            << c.shapeAlpha << " x " << c.clipAlpha;
    }
}

TEST_F(RenderTest, TranslucentColoursBlendOverWhatIsBelow) {
    // Alpha 0x80 is 128 of 255. Over blue that gives red 128 and leaves 255 - 128 = 127 of the
    // blue; over the background red becomes 32 + 223 x 128 / 255, about 144.
    scene({rect({0, 0, 40, 40}, 0x0000ffff), rect({20, 0, 40, 40}, 0xff000080)});
    Image img = draw(80, 60);
    std::uint32_t p = img.at(30, 20);
    EXPECT_NEAR(red(p), 0x80, 2);
    EXPECT_NEAR(blue(p), 0x7f, 2);
    EXPECT_NEAR(red(img.at(50, 20)), 0x20 + (0xff - 0x20) * 128 / 255, 2);
}

TEST_F(RenderTest, TransparentBackgroundGivesStraightAlpha) {
    scene({rect({0, 0, 40, 40}, 0xff000080)});
    Image img = draw(60, 60, std::nullopt, 0x00000000);
    // Straight alpha keeps the colour at full value beside its alpha. Premultiplied, the red would
    // read 0x80 here instead of 0xff.
    EXPECT_EQ(img.at(20, 20), 0x80ff0000u);
    EXPECT_EQ(img.at(50, 50), 0u);
}

TEST_F(RenderTest, GradientsChangeAlongTheirAxisAndWithDistanceFromTheCentre) {
    Shape linear = rect({0, 0, 100, 20}, 0);
    linear.fill.kind = Fill::Kind::Linear;
    // The axis runs from x = 0 to x = 100, so red should rise with x, reach about 128 at 50 and
    // not depend on y.
    linear.fill.from = {0, 0}, linear.fill.to = {100, 0};
    linear.fill.stops = {{0, {0x000000ff, {}}}, {1, {0xff0000ff, {}}}};
    Shape radial = rect({0, 40, 60, 60}, 0);
    radial.fill.kind = Fill::Kind::Radial;
    radial.fill.centre = {30, 70}, radial.fill.radius = 30;
    radial.fill.stops = {{0, {0xffffffff, {}}}, {1, {0x0000ffff, {}}}};
    scene({linear, radial});
    Image img = draw();
    // Below any channel value, so that a black first pixel still counts as a rise.
    int previous = -1;
    for (int x = 0; x < 100; x += 10) {
        int r = red(img.at(x, 10));
        EXPECT_GT(r, previous) << x;
        EXPECT_EQ(red(img.at(x, 3)), r);  // constant across the axis
        previous = r;
    }
    EXPECT_NEAR(red(img.at(50, 10)), 128, 4);
    EXPECT_GT(red(img.at(30, 70)), 240);
    // 15 pixels from the centre is half the radius of 30, where white has gone halfway to blue and
    // red is down to about 128.
    EXPECT_NEAR(red(img.at(45, 70)), 128, 6);
    EXPECT_EQ(img.at(45, 70), img.at(30, 85));  // same distance, same colour
    // This pixel is some 39 pixels from the centre, in the corner of the square that the circle of
    // radius 30 does not reach. The ramp does not repeat or stop there; it holds its end colour.
    EXPECT_EQ(img.at(2, 42), 0xff0000ffu);      // beyond the radius: the last stop
}

TEST_F(RenderTest, ParameterColoursComeFromThePlacementAndFallBackToTheShapesColour) {
    Shape s = rect({0, 0, 20, 20}, 0x00ff00ff);
    // The fill now looks up "colour" among the parameters of the placement that shows the symbol.
    // The green stays as the value for placements that give none, such as b.
    s.fill.colour.param = "colour";
    { SymbolBuilder(lib, "Swatch", 1).layer(graphic({s})); }
    Placement red = instance("a", "Swatch", 1, 1, 0, 0), missing = instance("b", "Swatch", 1, 1, 40, 0);
    red.params["colour"] = "#c0392b";
    { SymbolBuilder(lib, "Scene", 1).layer(red).layer(missing); }
    Image img = draw(80, 40);
    EXPECT_EQ(img.at(10, 10), 0xffc0392bu);
    EXPECT_EQ(img.at(50, 10), 0xff00ff00u);
}

TEST_F(RenderTest, ShadowIsABlurredOffsetCopyUnderTheShape) {
    Shape s = rect({20, 20, 40, 40}, 0xffffffff);
    // The square spans 20 to 60, so its copy, moved by 6, spans 26 to 66. Row 63 is below the
    // square but under the copy, and row 12 is above them both.
    s.shadow = Shadow{6, 6, 6, {0x000000ff, {}}};
    scene({s});
    Image img = draw();
    EXPECT_EQ(img.at(40, 40), 0xffffffffu);
    EXPECT_LT(red(img.at(40, 63)), 0x18);        // under the offset copy
    EXPECT_EQ(img.at(40, 12), kBackgroundArgb);  // nothing on the far side
    // Soft: the shadow fades out over a few pixels.
    int a = red(img.at(40, 66)), b = red(img.at(40, 68)), c = red(img.at(40, 70));
    // The copy's edge lies at 66, and the blur spreads it: going down from there the red climbs
    // back towards the background's 0x20.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

TEST_F(RenderTest, ShadowsKeptBetweenFramesFollowTheirShape) {
    Shape s = rect({10, 10, 30, 30}, 0xffffffff);
    s.shadow = Shadow{0, 8, 6, {0x000000ff, {}}};
    scene({s});
    // Three pictures of an unchanged scene from one renderer. A shadow taken from an earlier frame
    // must give exactly the pixels of the one first computed.
    Image first = draw(), second = draw(), third = draw();
    EXPECT_EQ(second.pixels, first.pixels);
    EXPECT_EQ(third.pixels, first.pixels);
    // The quarter pixel changes where the edges fall within pixels, not just which pixels they
    // cover. A shadow kept from the old place would show at (25, 44), which was in it before the
    // move and must now be empty.
    clip->setX(60.25);
    Image moved = draw(), movedAgain = draw();
    EXPECT_EQ(movedAgain.pixels, moved.pixels);
    EXPECT_EQ(moved.at(25, 44), kBackgroundArgb);
    EXPECT_LT(red(moved.at(85, 44)), 0x10);
}

TEST_F(RenderTest, OutlinesStayTrueWhenTheSameShapeIsDrawnMuchLarger) {
    scene({ellipse({0, 0, 20, 20}, 0xffffffff)});
    draw(40, 40);  // the outline flattened for 1:1 first
    // The same renderer draws the circle eight times larger, with its centre at (80, 80) and a
    // radius of 80 pixels.
    Image big = draw(200, 200, Matrix::scale(8, 8));
    // Every pixel well inside the circle of radius 80 is full, every one well outside empty: a polygon cut
    // for 1:1 would stray most of a pixel from the curve here.
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Measured from the middle of the pixel. A pixel's corner is at most about 0.71 from
            // there, so the margin of 1.2 leaves out those the edge crosses and judges just full
            // and empty ones.
            double d = std::hypot(x + 0.5 - 80, y + 0.5 - 80);
            // 0xfd rather than 0xff allows for a rounding step or two in the coverage of a full
            // pixel.
            if (d < 80 - 1.2) wrong += red(big.at(x, y)) < 0xfd;
            if (d > 80 + 1.2) wrong += big.at(x, y) != kBackgroundArgb;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RenderTest, ShapesMadeByCodeAreDrawnAsTheyAreNow) {
    scene({});
    start();
    auto overlay = stage->create("Scene", "overlay");
    stage->root().addChild(overlay);
    overlay->setShapes(
        std::make_shared<std::vector<Shape>>(std::vector<Shape>{rect({0, 0, 20, 20}, 0xff0000ff)}));
    EXPECT_EQ(draw(80, 40).at(10, 10), 0xffff0000u);
    // Replaces the square after it has been drawn once. The next picture has to come from the new
    // list: the old place at (10, 10) is empty and the ellipse shows at (50, 10).
    overlay->setShapes(
        std::make_shared<std::vector<Shape>>(std::vector<Shape>{ellipse({40, 0, 20, 20}, 0xff0000ff)}));
    Image img = draw(80, 40);
    EXPECT_EQ(img.at(10, 10), kBackgroundArgb);
    EXPECT_EQ(img.at(50, 10), 0xffff0000u);
}

// A group of the library that went may leave its memory to the next one: nothing the renderer made of shapes
// (outlines, kept shadows, the last frame's items) is trusted across a change of the library's groups.
// Here the next group takes the very same memory: the group's shapes change in place.
TEST_F(RenderTest, NothingMadeOfTheShapesOfAGroupOutlivesAChangeOfTheGroups) {
    // Held by the test as well as by the library, so that the symbol can be changed in place below
    // while its address stays the same.
    auto group = std::make_shared<Library::Symbols>();
    Shape disc = ellipse({10, 10, 40, 40}, 0xffffffff);
    disc.shadow = Shadow{0, 6, 4, {0x000000ff, {}}};
    Symbol room;
    room.name = "Room";
    room.layers.push_back(graphic({disc}));
    (*group)["Room"] = room;
    lib.groups["level"] = group;
    // An empty "Scene", needed because start creates one; the room is added next to it.
    scene({});
    start();
    stage->root().addChild(stage->create("Room", "room"));
    Image shown;
    shown.width = 120, shown.height = 90;
    for (int i = 0; i < 3; ++i) renderer->update(stage->root(), shown, Matrix{}, kBackground);  // all kept

    // A reference into the very symbol that the stage shows. The shape keeps its address but
    // becomes a smaller ellipse elsewhere.
    Shape& now = (*group)["Room"].layers[0].shapes[0];
    now.rect = {60, 20, 50, 30};
    // The sign that the groups have changed. Addresses could not show it, as they are the same as
    // before.
    ++lib.generation;
    renderer->update(stage->root(), shown, Matrix{}, kBackground);
    Image whole;
    whole.width = shown.width, whole.height = shown.height;
    // A new renderer has nothing kept from earlier frames, so its picture is the reference for the
    // updated one.
    Renderer(lib).draw(stage->root(), whole, Matrix{}, kBackground);
    EXPECT_EQ(shown.pixels, whole.pixels);
    // The middle of the old disc, empty now; (85, 35) is the middle of the new ellipse.
    EXPECT_EQ(shown.at(30, 30), kBackgroundArgb);
    EXPECT_EQ(shown.at(85, 35), 0xffffffffu);
}

// [SECTION] the tree: visibility, masks, transforms

TEST_F(RenderTest, InvisibleClipsAndTheirChildrenAreNotDrawn) {
    scene({rect({0, 0, 40, 40}, 0xffffffff)});
    // The scene's clip is hidden first and the graphic inside it stays visible, so the empty
    // picture shows that hiding passes down. After that the graphic is hidden by itself.
    start().setVisible(false);
    EXPECT_EQ(inkOf(draw()).count, 0);
    clip->setVisible(true);
    art().setVisible(false);
    EXPECT_EQ(inkOf(draw()).count, 0);
    art().setVisible(true);
    // Shows that the two empty pictures came from hiding and not from a scene that draws nothing.
    EXPECT_GT(inkOf(draw()).count, 0);
}

TEST_F(RenderTest, MaskCutsContentToItsRectangle) {
    { SymbolBuilder(lib, "Board", 1).layer(graphic({rect({0, 0, 100, 100}, 0xffffffff)})); }
    Placement window = instance("board", "Board", 1, 1, 10, 10);
    // The board stands at (10, 10), so the window begins at 10 + 20 = 30 on both axes in the image
    // and is 30 wide and 40 high.
    window.mask = Rect{20, 20, 30, 40};  // in the board's coordinates
    { SymbolBuilder(lib, "Scene", 1).layer(window); }
    Image img = draw();
    Ink ink = inkOf(img);
    EXPECT_EQ(ink.left, 30);
    EXPECT_EQ(ink.top, 30);
    EXPECT_EQ(ink.width(), 30);
    EXPECT_EQ(ink.height(), 40);
    // Compares the count with the area, which rules out gaps: a box of the right size alone could
    // have holes in it.
    EXPECT_EQ(ink.count, 30 * 40);
}

TEST_F(RenderTest, DesignIsStretchedToTheImage) {
    scene({rect({100, 60, 200, 120}, 0xffffffff)});
    // The design is 800 x 480, so x is scaled by 2 and y by 1.25. The box from 100 to 300 becomes
    // 200 to 600, whose last pixel is 599, and 60 to 180 becomes 75 to 225.
    Image img = draw(1600, 600, designToImage(1600, 600));
    Ink ink = inkOf(img);
    EXPECT_EQ(ink.left, 200);
    EXPECT_EQ(ink.right, 599);
    EXPECT_EQ(ink.top, 75);
    EXPECT_EQ(ink.bottom, 224);
}

// [SECTION] text

TEST_F(RenderTest, TextDrawsInItsColourInsideItsBoxWithAMissingFontFallingBack) {
    // A path that leads nowhere must not fail the drawing: the text still has to appear, in
    // another face.
    lib.fonts["regular"] = "/nonexistent/font.ttf";
    scene({text("Kestrelmoor", {10, 10, 140, 40}, 0xffcc00ff)});
    Image img = draw();
    Ink ink = inkOf(img);
    // Stops here if there is too little ink, because the box of an empty Ink means nothing for the
    // checks below.
    ASSERT_GT(ink.count, 100);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 150);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 50);
    int solid = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 150; ++x) solid += img.at(x, y) == 0xffffcc00u;
    EXPECT_GT(solid, 30);  // glyph stems in the text's own colour, not a blur of it
    // Vertically centred: as much room above the ink as below it, give or take the descender.
    EXPECT_NEAR(ink.top - 10, 50 - ink.bottom, 6);
}

TEST_F(RenderTest, TextIsAlignedAndWrappedInItsBox) {
    for (TextAlign align : {TextAlign::Left, TextAlign::Right, TextAlign::Centre}) {
        again();
        scene({text("Go", {0, 0, 160, 40}, 0xffffffff, 20, align)});
        Ink ink = inkOf(draw());
        // The room on each side in pixels; 159 is the last column of the 160-pixel image, which is
        // also the width of the text's box.
        int leftRoom = ink.left, rightRoom = 159 - ink.right;
        switch (align) {
            case TextAlign::Left:
                EXPECT_LT(leftRoom, 4);
                break;
            case TextAlign::Right:
                EXPECT_LT(rightRoom, 4);
                break;
            case TextAlign::Centre:
                EXPECT_NEAR(leftRoom, rightRoom, 3);
                break;
        }
    }
    again();
    scene({text("one two three four five six", {0, 0, 80, 120}, 0xffffffff)});
    Ink wrapped = inkOf(draw());
    EXPECT_LE(wrapped.right, 80);
    // At size 20 the words do not fit on one line of 80 pixels. More than 60 pixels of ink in
    // height can come just from several lines.
    EXPECT_GT(wrapped.height(), 3 * 20);  // several lines
}

TEST_F(RenderTest, TextScalesWithTheWindowOnEachAxis) {
    scene({text("Kestrelmoor", {0, 0, 400, 60}, 0xffffffff, 30)});
    Ink small = inkOf(draw(800, 480, designToImage(800, 480)));
    // Twice the width and 600 / 480 = 1.25 times the height, so the letters are stretched with the
    // design and not merely enlarged. The tolerance is for edges that fall on whole pixels in the
    // ink box.
    Ink stretched = inkOf(draw(1600, 600, designToImage(1600, 600)));
    EXPECT_NEAR(double(stretched.width()) / small.width(), 2.0, 0.1);
    EXPECT_NEAR(double(stretched.height()) / small.height(), 1.25, 0.1);
}

TEST_F(RenderTest, TextFieldsShowTheirCurrentTextAndRotatedTextTurns) {
    Placement field;
    field.name = "Scoretxt";
    field.keys = {Keyframe{}};
    field.textField = TextField{{0, 0, 100, 30}, {}, "0"};
    field.textField->style.size = 22;
    field.textField->style.colour.rgba = 0xffffffff;
    { SymbolBuilder(lib, "Scene", 1).layer(field); }
    start();
    Clip& score = clip->at("Scoretxt");
    int one = inkOf(draw()).width();
    // Changes the text of a field that has already been drawn, so the second width also shows that
    // the first layout is not used again.
    score.setText("000000");
    int six = inkOf(draw()).width();
    EXPECT_GT(six, 4 * one);
    // A quarter turn makes the row of digits a column. It also swings the field's height to one
    // side of its origin, and x = 60 keeps it inside the image.
    score.setRotation(90);
    score.setPosition(60, 0);
    Ink turned = inkOf(draw());
    EXPECT_GT(turned.height(), 4 * turned.width());
}

// [SECTION] pressed buttons

// A button is drawn a shade darker while the pointer that went down on it stays down, and only an armed one
// (the hand and a listener); nothing of the clip itself changes.
TEST_F(RenderTest, HeldButtonIsDrawnDarkerUntilThePointerComesUp) {
    { SymbolBuilder(lib, "Face", 1).layer(graphic({rect({0, 0, 40, 40}, 0xc0c0c0ff)})); }
    { SymbolBuilder(lib, "Scene", 1).layer(instance("face", "Face", 1, 1, 20, 20)); }
    // hand and listener are what arm the button, down is where the pointer goes down, and darker
    // tells whether the picture should change. The face covers 20 to 60 on both axes, so (40, 40)
    // hits it and (100, 100) misses.
    struct Case {
        const char* what;
        bool hand, listener;
        Point down;
        bool darker;
    };
    const Case cases[] = {
        {"armed, held on its picture", true, true, {40, 40}, true},
        {"armed, the press beside it", true, true, {100, 100}, false},
        {"a listener without the hand", false, true, {40, 40}, false},
        {"the hand without a listener", true, false, {40, 40}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new stage for each row, so that no listener, hand or held pointer is carried over from
        // the row before; the library is used again as it is.
        start();
        Owner owner;
        Clip& face = clip->at("face");
        face.setHandCursor(k.hand);
        if (k.listener) face.on(PointerType::Press, "press", owner, [](const PointerEvent&) {});
        const std::uint32_t up = draw().at(40, 40);
        EXPECT_EQ(red(up), 0xc0);
        stage->pointerDown(k.down);
        const std::uint32_t held = draw().at(40, 40);
        if (k.darker) {
            // A shade, not black: the grey of 192 has to fall below 163 but stay above 96, and the
            // pixel remains opaque.
            EXPECT_LT(red(held), 0xc0 * 85 / 100);
            EXPECT_GT(red(held), 0xc0 / 2);
            EXPECT_EQ(alphaOf(held), 0xff);
            EXPECT_EQ(draw().at(10, 10), kBackgroundArgb);  // the shade stays on the button
        } else {
            EXPECT_EQ(held, up);
        }
        EXPECT_EQ(face.x(), 20);
        // The pointer comes up where it went down, and the picture must return to exactly what it
        // was before the press.
        stage->pointerUp(k.down);
        EXPECT_EQ(draw().at(40, 40), up);
    }
}

// A press on a part of a button darkens the whole button, the armed clip nearest the part.
TEST_F(RenderTest, PressOnAPartOfAButtonDarkensTheWholeButton) {
    {
        // The button stands at (10, 10), so its light part covers 50 to 65 across and 15 to 35
        // down. The press at (57, 25) is on that part and (20, 25) is on the plain face.
        SymbolBuilder(lib, "Button", 1)
            .layer(graphic({rect({0, 0, 60, 30}, 0x3050a0ff)}))
            .layer(graphic({rect({40, 5, 15, 20}, 0xe0e0e0ff)}));
    }
    { SymbolBuilder(lib, "Scene", 1).layer(instance("btn", "Button", 1, 1, 10, 10)); }
    start();
    Owner owner;
    Clip& button = clip->at("btn");
    button.setHandCursor(true);
    button.on(PointerType::Click, "tap", owner, [](const PointerEvent&) {});
    const Image up = draw();
    stage->pointerDown({57, 25});  // on the light part
    const Image held = draw();
    EXPECT_LT(blue(held.at(20, 25)), blue(up.at(20, 25)));  // the rest of the button too
    EXPECT_LT(red(held.at(57, 25)), red(up.at(57, 25)));
    // This point is outside the button, yet the shade stays: it depends on where the pointer went
    // down and on its still being down.
    stage->pointerMove({150, 110});  // the finger slides off and is still down
    EXPECT_LT(blue(draw().at(20, 25)), blue(up.at(20, 25)));
}

// [SECTION] glow filters

class GlowTest : public RenderTest {
protected:
    // A red 40 x 40 square at (60, 40) with a glow.
    Image glowing(Glow g) {
        // Defines "Scene" on each call, so a test that wants a second picture calls again in
        // between. The glow sits on the graphic child and not on the scene's clip.
        scene({rect({60, 40, 40, 40}, 0xff0000ff)});
        start();
        art().setGlow(g);
        return draw();
    }
};

TEST_F(GlowTest, OuterGlowColoursPixelsJustOutsideTheShape) {
    Image img = glowing(Glow{0x00ff00ff, 1, 8, 8, 2, 1, false, false});
    EXPECT_EQ(img.at(80, 60), 0xffff0000u);  // the shape itself, on top
    // 57 is three pixels left of the square's edge at 60, and 82 is two below its bottom edge at
    // 80. The point at x = 30 is thirty pixels away, too far for a blur of 8.
    EXPECT_GT(green(img.at(57, 60)), 0x60);
    // Green laid over the background can just lower its red of 0x20. More would mean that the
    // square's own colour had leaked into the glow.
    EXPECT_LE(red(img.at(57, 60)), 0x20);  // the glow brings no red
    EXPECT_GT(green(img.at(80, 82)), 0x60);
    EXPECT_EQ(img.at(30, 60), kBackgroundArgb);  // beyond its reach
}

TEST_F(GlowTest, InnerGlowColoursPixelsInsideAlongTheEdges) {
    Image img = glowing(Glow{0x00ff00ff, 1, 8, 8, 2, 1, true, false});
    EXPECT_EQ(img.at(57, 60), kBackgroundArgb);
    // One pixel in from the left edge. The inner glow is strongest at the edge and fades towards
    // the middle, and nothing of it may show outside at 57.
    EXPECT_GT(green(img.at(61, 60)), 0x60);
    EXPECT_EQ(img.at(80, 60), 0xffff0000u);  // the middle, out of the glow's reach
}

TEST_F(GlowTest, KnockoutLeavesOnlyTheGlow) {
    Image outer = glowing(Glow{0x00ff00ff, 1, 8, 8, 2, 1, false, true});
    // With knockout the square itself is gone and the background shows through where it was, while
    // the glow outside it stays.
    EXPECT_EQ(outer.at(80, 60), kBackgroundArgb);
    EXPECT_GT(green(outer.at(57, 60)), 0x60);
    again();
    Image inner = glowing(Glow{0x00ff00ff, 1, 8, 8, 2, 1, true, true});
    EXPECT_EQ(inner.at(80, 60), kBackgroundArgb);
    EXPECT_EQ(inner.at(57, 60), kBackgroundArgb);
    EXPECT_GT(green(inner.at(61, 60)), 0x60);
    // The glow replaces the square's red along the edge instead of lying over it, so little red
    // may remain.
    EXPECT_LT(red(inner.at(61, 60)), 0x30);
}

TEST_F(GlowTest, AlphaAboveOneMeansOpaqueAndStrengthSaturates) {
    // At strength 7 the glow near the edge is cut off at full, which makes the picture with alpha
    // 1 comparable, pixel for pixel, with the one with alpha 5.
    Image one = glowing(Glow{0x00ff00ff, 1, 8, 8, 7, 5, false, false});
    again();
    Image five = glowing(Glow{0x00ff00ff, 5, 8, 8, 7, 5, false, false});
    EXPECT_EQ(one.pixels, five.pixels);
    EXPECT_EQ(five.at(58, 60), 0xff00ff00u);  // strength 7 makes the edge of the glow solid
    again();
    Image faint = glowing(Glow{0x00ff00ff, 0.5, 8, 8, 7, 5, false, false});
    // Alpha below 1 still counts. Where the glow is full, half of it gives 32 + 223 / 2, about
    // 143, so the alpha is applied after the strength has been cut off at full.
    EXPECT_NEAR(green(faint.at(58, 60)), 0x20 + (0xff - 0x20) / 2, 2);
}

TEST_F(GlowTest, GlowFollowsTheClipAndItsAlpha) {
    scene({rect({60, 40, 40, 40}, 0xff0000ff)});
    start();
    art().setGlow(Glow{0x00ff00ff, 1, 8, 8, 2, 1, false, false});
    // Moves the square to 80 to 120. (100, 60) is now its middle, 77 is three pixels outside its
    // new left edge, and 57, where the glow was before, must be clean.
    clip->setX(20);
    clip->setAlpha(0.5);
    Image img = draw();
    // Half alpha mixes the red evenly with the background, about 143. The glow fades with the
    // clip, so the check on green asks for less than in the tests at full alpha.
    EXPECT_NEAR(red(img.at(100, 60)), 0x20 + (0xff - 0x20) / 2, 2);
    EXPECT_GT(green(img.at(77, 60)), 0x30);
    EXPECT_EQ(img.at(57, 60), kBackgroundArgb);
}

TEST_F(RenderTest, GlowsNestAndMasksAboveAGlowCutIt) {
    { SymbolBuilder(lib, "Blue", 1).layer(graphic({rect({0, 0, 30, 30}, 0x0000ffff)})); }
    Placement inner = instance("inner", "Blue", 1, 1, 100, 40);
    { SymbolBuilder(lib, "Group", 1).layer(graphic({rect({20, 40, 30, 30}, 0xff0000ff)})).layer(inner); }
    { SymbolBuilder(lib, "Holder", 1).layer(instance("group", "Group", 1, 1)); }
    Placement holder = instance("holder", "Holder", 1, 1);
    holder.mask = Rect{0, 0, 135, 120};  // cuts through the blue square and its glows on the right
    { SymbolBuilder(lib, "Scene", 1).layer(holder); }
    start();
    Clip& g = clip->at("holder").at("group");
    // Yellow goes around the group as a whole, green around the blue square inside it. The inner
    // glow is part of what the outer one surrounds.
    g.setGlow(Glow{0xffff00ff, 1, 8, 8, 2, 1, false, false});
    g.at("inner").setGlow(Glow{0x00ff00ff, 1, 8, 8, 2, 1, false, false});
    Image img = draw();
    // One pixel in from each edge of both squares: outer glows must leave the pictures they
    // surround exactly as they were, even when nested.
    for (int y = 41; y < 69; ++y) {
        for (int x = 21; x < 49; ++x) ASSERT_EQ(img.at(x, y), 0xffff0000u) << x << "," << y;
        for (int x = 101; x < 129; ++x) ASSERT_EQ(img.at(x, y), 0xff0000ffu) << x << "," << y;
    }
    std::uint32_t left = img.at(17, 55), nearBlue = img.at(97, 55);
    EXPECT_GT(red(left), 0x60);  // the group's yellow
    EXPECT_GT(green(left), 0x60);
    // Yellow has as much red as green, so a clear surplus of green three pixels left of the blue
    // square can come just from the inner glow.
    EXPECT_GT(green(nearBlue), red(nearBlue) + 0x20);  // the inner green, under the group's yellow
    // The mask sits on the holder, above both glows, and must cut them too: the blue square ends
    // at 130 and its glow would otherwise spread past 135.
    for (int y = 0; y < img.height; ++y)
        for (int x = 135; x < img.width; ++x) ASSERT_EQ(img.at(x, y), kBackgroundArgb) << x << "," << y;
}

TEST_F(RenderTest, PicturesMatchAcrossResolutions) {
    Shape band = rect({0, 0, 200, 30}, 0);
    band.fill.kind = Fill::Kind::Linear;
    band.fill.to = {200, 0};
    band.fill.stops = {{0, {0x3a5f8aff, {}}}, {1, {0xe0c070ff, {}}}};
    Shape framed = rect({20, 50, 60, 40}, 0x2e8b57ff, 8);
    framed.stroke = {{0xffffffff, {}}, 3};
    scene({band, framed, ellipse({120, 50, 50, 50}, 0xc0392bff)});
    start();
    art().setGlow(Glow{0xffff00ff, 1, 10, 10, 2, 2, false, false});
    // The same scene at half and at full size; each pixel of the small picture should match the
    // mean of the 2 x 2 block it stands for.
    Image half = draw(100, 60, Matrix::scale(0.5, 0.5));
    Image full = draw(200, 120);
    double total = 0;
    int worst = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Blue, green and red in turn. Alpha is left out, as the background is opaque.
            for (int shift : {0, 8, 16}) {
                int sum = 0;
                // k runs over the block: k % 2 is the column and k / 2 the row, so 0 to 3 visit
                // top left, top right, bottom left and bottom right.
                for (int k = 0; k < 4; ++k) sum += int(full.at(2 * x + k % 2, 2 * y + k / 2) >> shift & 0xff);
                int d = std::abs(sum / 4 - int(half.at(x, y) >> shift & 0xff));
                total += d, worst = std::max(worst, d);
            }
        }
    }
    // Two limits: the mean difference over the 18000 channel values must be small, while a single
    // pixel, at an edge or in the glow, may differ by up to 39.
    EXPECT_LT(total / (100 * 60 * 3), 1.5);
    EXPECT_LT(worst, 40);
}

// [SECTION] files

TEST_F(RenderTest, ScreenshotSavesAsPngAndReadsBackTheSame) {
    // If these fonts are not installed the text falls back to another face. The test still holds,
    // since it compares the saved picture with itself and not with a stored one.
    lib.fonts["regular"] = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
    lib.fonts["bold"] = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";
    Shape sky = rect({0, 0, 800, 480}, 0);
    sky.fill.kind = Fill::Kind::Linear;
    sky.fill.to = {0, 480};
    sky.fill.stops = {{0, {0x1d3557ff, {}}}, {1, {0x457b9dff, {}}}};
    Shape card = rect({200, 90, 400, 300}, 0xf1faeeff, 24);
    card.shadow = Shadow{0, 8, 16, {0x00000066, {}}};
    Shape title = text("Kestrelmoor", {200, 110, 400, 70}, 0x1d3557ff, 48, TextAlign::Centre);
    title.textStyle.font = "bold";
    Shape body = text("Find the way out of the old house before the lamp goes dark.", {240, 180, 320, 80},
                      0x333333ff, 22, TextAlign::Centre);
    Shape lamp = ellipse({370, 280, 60, 60}, 0xe9c46aff);
    lamp.stroke = {{0x8d6e1fff, {}}, 3};
    Shape pane;
    pane.kind = Shape::Kind::Polygon;
    pane.points = {{250, 340}, {300, 290}, {340, 340}};
    pane.fill = {
        Fill::Kind::Radial, {}, {}, {}, {295, 320}, 40, {{0, {0xe76f51ff, {}}}, {1, {0x9b2226ff, {}}}}};
    { SymbolBuilder(lib, "Lamp", 1).layer(graphic({lamp})); }
    {
        SymbolBuilder(lib, "Scene", 1)
            .layer(graphic({sky, card, title, body, pane}))
            .layer(instance("lamp", "Lamp", 1, 1));
    }
    start();
    clip->at("lamp").setGlow(Glow{0xffd166ff, 1, 24, 24, 2, 2, false, false});
    Image img = draw(800, 480);
    std::string path = (std::filesystem::current_path() / "render_fixture.png").string(), error;
    ASSERT_TRUE(Renderer::savePng(img, path, &error)) << error;
    Image back;
    ASSERT_TRUE(Renderer::loadPng(path, back, &error)) << error;
    EXPECT_EQ(back.width, 800);
    EXPECT_EQ(back.height, 480);
    // PNG loses nothing, so equality is exact even across gradients, the soft shadow, the glow and
    // the letters' edges.
    EXPECT_EQ(back.pixels, img.pixels);
}

// [SECTION] drawing only what changed

std::int64_t areaOf(const std::vector<render::IntRect>& boxes) {
    // Added up in 64 bits. Boxes that overlap are counted more than once, so the sum can be larger
    // than the area they cover together.
    std::int64_t a = 0;
    for (auto& b : boxes) a += std::int64_t(b.width()) * b.height();
    return a;
}

// One change after a first frame: the frame brought up to date is the picture a fresh renderer draws whole,
// and what was drawn again is a part of the window unless the change reaches everywhere.
TEST_F(RenderTest, DrawingOnlyWhatChangedGivesTheFullPicture) {
    // act gets the stage as well as the scene's clip, because adding a clip means creating it on
    // the stage first.
    struct Change {
        const char* what;
        std::function<void(Stage&, Clip&)> act;
        bool local;  // drawn again: less than the whole window
    };
    auto shapes = [](std::vector<Shape> v) {
        return std::make_shared<const std::vector<Shape>>(std::move(v));
    };
    const std::vector<Change> changes = {
        {"a clip moves", [](Stage&, Clip& s) { s.at("a").setX(37.3); }, true},
        {"two clips swap places in the stacking order",
         [](Stage&, Clip& s) { s.setChildIndex(s.at("b"), 0); }, true},
        {"a clip is hidden", [](Stage&, Clip& s) { s.at("b").setVisible(false); }, true},
        {"a clip leaves", [](Stage&, Clip& s) { s.removeChild(s.at("b")); }, true},
        {"a clip is added",
         [](Stage& st, Clip& s) {
             ClipPtr c = st.create("Blue", "c");
             c->setPosition(90, 70);
             s.addChild(c);
         },
         true},
        {"a text changes", [](Stage&, Clip& s) { s.at("field").setText("a longer text"); }, true},
        {"a mask cuts a clip",
         [](Stage&, Clip& s) {
             s.at("a").setMask(Rect{0, 0, 12.5, 40});
         },
         true},
        {"a clip fades", [](Stage&, Clip& s) { s.at("a").setAlpha(0.5); }, true},
        {"a clip inside a glow moves", [](Stage&, Clip& s) { s.at("glow").at("dot").setY(9); }, true},
        {"shapes made by code are replaced",
         [&](Stage&, Clip& s) {
             s.at("made").setShapes(shapes({rect({0, 0, 20, 10}, 0xff00ffff)}));
         },
         true},
        {"the opaque backdrop fades and shows what lies below",
         [](Stage&, Clip& s) { s.at("backdrop").setAlpha(0.99); }, false},
        {"the opaque backdrop turns a little", [](Stage&, Clip& s) { s.at("backdrop").setRotation(1); },
         false},
        {"the opaque backdrop goes", [](Stage&, Clip& s) { s.at("backdrop").setVisible(false); }, false},
        {"a clip over the backdrop moves", [](Stage&, Clip& s) { s.at("top").setX(71.5); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // A new library, stage and renderer for each change, so that nothing kept from one row can
        // hide or cause a difference in the next.
        again();
        { SymbolBuilder(lib, "Red", 1).layer(graphic({rect({0, 0, 30, 20}, 0xd03020ff, 4)})); }
        { SymbolBuilder(lib, "Blue", 1).layer(graphic({ellipse({0, 0, 25, 25}, 0x2050d0c0)})); }
        { SymbolBuilder(lib, "Glowing", 1).layer(instance("dot", "Blue", 1, 1, 5, 5)); }
        Shape back = rect({0, 0, 160, 120}, 0x406080ff, 6);
        back.fill.kind = Fill::Kind::Linear;
        back.fill.to = {0, 120};
        back.fill.stops = {{0, {0x406080ff, {}}}, {1, {0x204060ff, {}}}};
        { SymbolBuilder(lib, "Backdrop", 1).layer(graphic({back})); }
        Placement field;
        field.name = "field";
        field.keys = {Keyframe{}};
        field.keys[0].x = 10, field.keys[0].y = 80;
        field.textField = TextField{{0, 0, 100, 30}, {}, "text"};
        field.textField->style.colour.rgba = 0xffffffff;
        SymbolBuilder(lib, "Scene", 1)
            .layer(instance("a", "Red", 1, 1, 20.5, 20.25))
            .layer(instance("b", "Blue", 1, 1, 35, 30))
            .layer(field)
            .layer(instance("glow", "Glowing", 1, 1, 100, 10))
            .layer(instance("made", "Glowing", 1, 1, 60, 60))
            .layer(instance("backdrop", "Backdrop", 1, 1, 0, 0))
            .layer(instance("top", "Red", 1, 1, 60, 40));
        { SymbolBuilder(lib, "Holder", 1).layer(instance("scene", "Scene", 1, 1)); }
        // start will not do here: it puts "Scene" itself on the stage, while this tree has it one
        // level down, as the child "scene" of "Holder".
        stage = std::make_unique<Stage>(lib);
        renderer = std::make_unique<Renderer>(lib);
        clip = stage->create("Holder", "holder");
        stage->root().addChild(clip);
        Clip& scene = clip->at("scene");
        scene.at("glow").setGlow(Glow{0xffff00ff, 1, 6, 6, 2, 1, false, false});
        // Lists made by code take the place of this clip's drawing. They belong to no symbol of
        // the library, and one of the changes replaces them by another list.
        scene.at("made").setShapes(shapes({rect({0, 0, 10, 20}, 0x00ff00ff)}));
        scene.at("backdrop").setVisible(false);  // shown from the second frame on, over a and b
        // An uneven scale puts edges between pixels, so a redrawn box that is rounded too small
        // would leave a wrong rim. The design covers about 219 x 164 of the 230 x 170 image, so
        // some bare background remains as well.
        Matrix m = Matrix::scale(1.37, 1.37);
        Image shown;
        shown.width = 230, shown.height = 170;
        renderer->update(stage->root(), shown, m, kBackground);
        scene.at("backdrop").setVisible(true);
        // At half width the backdrop reaches from 0 to 80 in the design: it covers a and b, while
        // the glowing clip at 100 stays in the open.
        scene.at("backdrop").setScaleX(0.5);
        // Brings the kept picture up to date with the backdrop shown. The next call must then
        // return no boxes, or the ones counted after the change could be left over from this step.
        ASSERT_FALSE(renderer->update(stage->root(), shown, m, kBackground).empty());
        EXPECT_TRUE(renderer->update(stage->root(), shown, m, kBackground).empty()) << "nothing changed";

        change.act(*stage, scene);
        auto boxes = renderer->update(stage->root(), shown, m, kBackground);
        // Even a change to a clip that the backdrop covers, such as a, has to report something
        // drawn again.
        EXPECT_GT(areaOf(boxes), 0);
        if (change.local) {
            EXPECT_LT(areaOf(boxes), std::int64_t(shown.width) * shown.height);
        }
        Image whole;
        whole.width = shown.width, whole.height = shown.height;
        // The reference comes from a new renderer that knows nothing of the earlier frames; the
        // updated picture must equal it in each pixel, also outside the returned boxes.
        Renderer(lib).draw(stage->root(), whole, m, kBackground);
        ASSERT_EQ(shown.pixels, whole.pixels);
    }
}

// Rows blended four pixels at a time are the rows blended one at a time, pixel for pixel: every kind of
// paint, opaque and translucent, over no, full, partial and mixed coverage, for every length up to three
// groups of four, a row painted in two parts (the second going on from where the first stopped) over a canvas
// of different colours.
TEST(RasterRows, FourPixelsAtATimeGiveTheSameRowAsOneAtATime) {
    using namespace render;
    // A canvas of a single row at y = 5 rather than 0, so that the row number counts in the
    // gradient's mapping and in finding the pixels.
    constexpr int kWidth = 40, kY = 5;
    const Matrix toGradient{0.041, 0.013, -0.011,
                            0.037, -0.62, -0.2};  // turned, and past both ends of the ramp
    const std::vector<GradientStopRgba> opaque{{0, 0xf4a261ff}, {0.5, 0x2a9d8fff}, {1, 0x264653ff}};
    const std::vector<GradientStopRgba> translucent{{0, 0xffffff00}, {0.4, 0x1d355780}, {1, 0x000000e0}};
    const std::pair<const char*, Paint> paints[] = {
        {"solid opaque", Paint::solid(0xff336699)},
        {"solid translucent", Paint::solid(premultiply(0x9b222680, 1))},
        {"linear opaque", Paint::gradient(Paint::Kind::Linear, toGradient, opaque, 1)},
        {"linear translucent", Paint::gradient(Paint::Kind::Linear, toGradient, translucent, 1)},
        {"radial opaque", Paint::gradient(Paint::Kind::Radial, toGradient, opaque, 1)},
        {"radial translucent", Paint::gradient(Paint::Kind::Radial, toGradient, translucent, 0.8)},
    };
    // Makes sure that the table really has a gradient of either kind, opaque and translucent,
    // since the two may be blended in different ways.
    ASSERT_TRUE(paints[4].second.opaque);
    ASSERT_FALSE(paints[5].second.opaque);
    // The first four are empty and the next four full, as whole groups; the rest are mixed. With
    // 18 entries the pattern shifts by two against the groups of four when it repeats.
    const std::uint8_t mixed[] = {0, 0, 0, 0, 255, 255, 255, 255, 0, 255, 17, 128, 255, 255, 255, 1, 254, 0};
    const std::pair<const char*, std::function<std::uint8_t(int)>> patterns[] = {
        {"none", [](int) { return 0; }},
        {"full", [](int) { return 255; }},
        {"partial", [](int i) { return std::uint8_t((i * 53 + 7) % 254 + 1); }},
        {"mixed", [&](int i) { return mixed[std::size_t(i) % std::size(mixed)]; }},
    };
    // Premultiplied pixels of every alpha, no channel above it.
    std::vector<std::uint32_t> below(kWidth);
    // A fixed seed, so each run blends over the same pixels and a failure can be repeated.
    std::uint32_t seed = 12345;
    // A linear congruential generator that wraps in 32 bits. The shift drops the low bits, which
    // repeat after short periods in such a generator.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (std::uint32_t& p : below) {
        // Each colour is taken from 0 to a, which keeps the pixel a possible premultiplied one; a
        // = 0 forces the others to 0.
        std::uint32_t a = next() % 256, r = next() % (a + 1), g = next() % (a + 1), b = next() % (a + 1);
        p = a << 24 | r << 16 | g << 8 | b;
    }
    for (const auto& [paintName, paint] : paints) {
        for (const auto& [patternName, pattern] : patterns) {
            std::vector<std::uint8_t> cov(kWidth);
            for (int i = 0; i < kWidth; ++i) cov[std::size_t(i)] = pattern(i);
            // Up to 13, three groups of four and one over, so each remainder from 0 to 3 occurs in
            // the first part.
            for (int n = 1; n <= 13; ++n) {
                auto paintIn = [&](auto blend) {
                    // Each version starts from its own copy of the same row, so the results can
                    // differ just through the blending.
                    std::vector<std::uint32_t> px = below;
                    Canvas canvas{{0, kY, kWidth, kY + 1}, px.data()};
                    // One cursor serves both calls, so the second part has to take up the gradient
                    // from where the first left it, across the gap.
                    GradientCursor cursor;
                    // From the second pixel, then after a gap of two to the end of the row.
                    blend(canvas, paint, kY, 1, n, &cov[1], 0, kWidth, &cursor);
                    // Pixels n + 1 and n + 2 are skipped, and the part ends at 40: with n = 13 it
                    // starts at 16 and is 24 long. Pixel 0 is not painted either.
                    blend(canvas, paint, kY, n + 3, kWidth - n - 3, &cov[std::size_t(n + 3)], 0, kWidth,
                          &cursor);
                    return px;
                };
                auto four = paintIn([](auto&&... a) { blendRow(a...); });
                auto one = paintIn([](auto&&... a) { blendRowOneAtATime(a...); });
                EXPECT_EQ(four, one) << paintName << ", " << patternName << " coverage, first part " << n;
                // Guards against two versions that agree because neither paints: no coverage must
                // leave the row alone, and the other patterns must change it.
                EXPECT_EQ(one == below, patternName == std::string("none"))
                    << paintName << ", " << patternName;
            }
        }
    }
}

// What the encoder makes of a picture: runs of one pixel longer than a copy reaches, rows that repeat the one
// above, pixels unlike their neighbours; a row too wide to copy from the one above.
TEST(RendererFiles, PngOfRunsRepeatedRowsAndNoiseReadsBackTheSame) {
    // A row of 9000 pixels takes 36000 bytes, more than the 32768 that a deflate copy can reach
    // back, so the third kind of row cannot be found there. Rows of 300 pixels can be.
    for (auto [w, h] : {std::pair{300, 40}, std::pair{9000, 3}}) {
        Image img{w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h))};
        std::uint32_t noise = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t& p = img.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                noise = noise * 1103515245u + 12345u;
                // Deflate copies at most 258 bytes at a time, so a run this long needs more than
                // one copy.
                if (x < 130)
                    p = 0xff336699;  // a run of 130 pixels: 520 bytes
                else if (y % 2 == 1)
                    p = img.at(x, y - 1);  // as the row above
                else
                    p = (noise >> 8) | (x % 3 ? 0xff000000u : 0u);  // noise, some of it transparent
            }
        std::string path = ::testing::TempDir() + "render_runs.png", error;
        ASSERT_TRUE(Renderer::savePng(img, path, &error)) << error;
        Image back;
        ASSERT_TRUE(Renderer::loadPng(path, back, &error)) << error;
        EXPECT_EQ(back.width, w);
        // Equal sizes are required first, because the search below uses one index for both
        // pictures.
        ASSERT_EQ(back.pixels.size(), img.pixels.size());
        std::size_t differ = 0;
        while (differ < img.pixels.size() && back.pixels[differ] == img.pixels[differ]) ++differ;
        // The search ends at the size if the pictures are equal; otherwise it gives the first
        // pixel that differs, turned into column and row for the message.
        EXPECT_EQ(differ, img.pixels.size())
            << w << "x" << h << ": pixel " << differ % std::size_t(w) << "," << differ / std::size_t(w)
            << " is " << std::hex << back.pixels[std::min(differ, img.pixels.size() - 1)];
    }
}

TEST(RendererFiles, PngKeepsStraightAlphaAndErrorsNameTheFile) {
    // The last pixel has colours that premultiplying would spoil: 0x12 at alpha 0x40 is rounded to
    // 4 or 5 and comes back as 16 or 20 instead of 18.
    Image img{2, 2, {0xff000000, 0x80ffffff, 0, 0x40123456}};
    std::string path = ::testing::TempDir() + "render_alpha.png", error;
    ASSERT_TRUE(Renderer::savePng(img, path, &error)) << error;
    Image back;
    ASSERT_TRUE(Renderer::loadPng(path, back, &error)) << error;
    EXPECT_EQ(back.pixels, img.pixels);

    // The folder does not exist, so the file cannot be created, and the message has to name the
    // path that failed. The same goes for loading below.
    EXPECT_FALSE(Renderer::savePng(img, "/nonexistent/dir/shot.png", &error));
    EXPECT_NE(error.find("/nonexistent/dir/shot.png"), std::string::npos);
    EXPECT_FALSE(Renderer::loadPng("/nonexistent/shot.png", back, &error));
    EXPECT_NE(error.find("/nonexistent/shot.png"), std::string::npos);
    // Nine pixels are announced and none is there, so saving has to fail rather than read past the
    // empty list.
    EXPECT_FALSE(Renderer::savePng(Image{3, 3, {}}, "/tmp/never.png", &error));
}

// A FIFO named as a font is refused at once (the text falls back to the default face) instead of waiting for
// a writer.
TEST(TextEngineTest, AFontFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
    std::string folder = (std::filesystem::temp_directory_path() / "km-font-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so folder holds the real path from
    // here on.
    ASSERT_TRUE(mkdtemp(folder.data()));
    std::string fifo = folder + "/face.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The font is opened in a child process. If the open waits on the FIFO, just the child hangs,
    // and the test can still end it and report.
    pid_t child = fork();
    if (child == 0) {
        render::TextEngine text({{"regular", fifo}}, render::openTtfFace);
        // _exit leaves without the cleanup of the test program, which belongs to the parent.
        // Status 0 says that the text could be laid out although the font was refused.
        _exit(text.layout("regular", {20, 100}, 200, "Kestrelmoor") ? 0 : 1);
    }
    int status = -1;
    // Looks every 100 ms, 50 times at most, so a hanging child costs about 5 seconds. waitpid
    // returns 0 while the child still runs and fills in status once it has ended.
    for (int tenth = 0; tenth < 50 && waitpid(child, &status, WNOHANG) == 0; ++tenth) ::usleep(100000);
    // If the loop has already collected the child, this call fails with -1, so waiting is false
    // and status keeps the value from the loop.
    bool waiting = waitpid(child, &status, WNOHANG) == 0;
    if (waiting) {
        ::kill(child, SIGKILL);
        // Waits for the killed child, so that it does not stay behind as a zombie; status then
        // tells of a signal and not of an exit.
        waitpid(child, &status, 0);
    }
    // The folder goes before the checks, so it is removed whether they pass or fail.
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(waiting) << "opening the font waits on the FIFO";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no text with the default face";
}

}  // namespace
}  // namespace km
