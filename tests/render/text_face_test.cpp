// The browser build's faces (stb_truetype) against the desktop's (SDL_ttf): the same fonts must take the
// same room and carry about the same ink, or a text wraps, centres or fills differently on a phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>

#include "platform/render/text.hpp"

namespace km::render {
namespace {

const std::string kLato = "/usr/share/fonts/truetype/lato/";
const std::string kComfortaa = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long sum = 0;
};

Ink inkOf(const TextLine& line) {
    Ink ink;
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            if (int a = line.alpha[std::size_t(y) * std::size_t(line.width) + std::size_t(x)]) {
                ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
                ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
                ink.sum += a;
            }
    return ink;
}

struct Case {
    std::string file;
    FontSize size;
    std::string text;
};

TEST(TextFaceTest, StbLinesTakeTheRoomAndInkOfSdlTtfLines) {
    const Case cases[] = {
        {kLato + "Lato-Regular.ttf", {16, 100}, "Hello World"},
        {kLato + "Lato-Regular.ttf", {13, 100}, "jg"},   // ink left of the pen, below the baseline
        {kLato + "Lato-Bold.ttf", {20, 100}, "AVAWAY"},  // kerned pairs
        {kLato + "Lato-Black.ttf", {40, 100}, "Play"},
        {kLato + "Lato-Regular.ttf", {24, 150}, "Level select"},  // a window stretched wide
        {kLato + "Lato-Bold.ttf", {30, 60}, "Continue game?"},    // and narrow
        {kComfortaa, {48, 100}, "Kestrelmoor"},
        {kLato + "Lato-Regular.ttf", {18, 100}, "Caf\xc3\xa9 \xe2\x80\x94 07:59"},  // UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.size.pixelSize) + "px " +
                     std::to_string(c.size.widthPercent) + "%: " + c.text);
        auto ttf = openTtfFace(c.file, c.size);
        auto stb = openStbFace(c.file, c.size);
        ASSERT_TRUE(ttf && stb);
        EXPECT_EQ(stb->height(), ttf->height());
        EXPECT_NEAR(stb->width(c.text), ttf->width(c.text), 1);
        TextLine a = ttf->render(c.text), b = stb->render(c.text);
        EXPECT_EQ(b.width, stb->width(c.text));
        ASSERT_EQ(b.height, stb->height());
        ASSERT_EQ(b.alpha.size(), std::size_t(b.width) * std::size_t(b.height));
        Ink ia = inkOf(a), ib = inkOf(b);
        EXPECT_NEAR(ib.x0, ia.x0, 1);
        EXPECT_NEAR(ib.x1, ia.x1, 1);
        EXPECT_NEAR(ib.y0, ia.y0, 1);
        EXPECT_NEAR(ib.y1, ia.y1, 1);
        // FreeType's hinting snaps small text's stems to pixels, which darkens it a little.
        EXPECT_NEAR(double(ib.sum) / double(ia.sum), 1.0, 0.08);
    }
}

TEST(TextFaceTest, StbFacesResizeAndRefuseWhatIsNoFont) {
    auto face = openStbFace(kLato + "Lato-Regular.ttf", {16, 100});
    ASSERT_TRUE(face);
    int small = face->width("Inventory");
    ASSERT_TRUE(face->resize({32, 100}));
    EXPECT_NEAR(face->width("Inventory"), 2 * small, 2);
    EXPECT_FALSE(face->resize({0, 100}));
    EXPECT_EQ(face->render("").width, 0);

    EXPECT_FALSE(openStbFace("/nonexistent/font.ttf", {16, 100}));
    EXPECT_FALSE(openStbFace(KM_TEST_DATA_DIR "/render/text_face_test.cpp", {16, 100}));
}

}  // namespace
}  // namespace km::render
