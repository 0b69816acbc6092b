// The fixture boards, one per family, driven by their puzzles and rendered: the glows the puzzles put on
// their parts show on screen. The images are saved beside the test as puzzle-<family>.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/puzzles/dial_puzzle.hpp"
#include "engine/puzzles/puzzle_common.hpp"
#include "engine/puzzles/sequence_puzzle.hpp"
#include "engine/puzzles/swap_puzzle.hpp"
#include "levels/level1/puzzle_instances.hpp"
#include "platform/content/loader.hpp"
#include "platform/render/renderer.hpp"
#include "tests/puzzles/board.hpp"

namespace km {
namespace {

using test::Board;

int red(std::uint32_t argb) {
    return int(argb >> 16 & 0xff);
}
int green(std::uint32_t argb) {
    return int(argb >> 8 & 0xff);
}

struct Screen : Board {
    explicit Screen(Library content) : Board(1, std::move(content)), renderer(lib) {}
    const Image& shoot(const std::string& family) {
        renderer.draw(stage->root(), image, designToImage(800, 480));
        std::string error;
        EXPECT_TRUE(Renderer::savePng(image, "puzzle-" + family + ".png", &error)) << error;
        return image;
    }
    // The pixel at an offset from the centre of a part, in stage coordinates.
    std::uint32_t near(const Clip& part, double dx, double dy) const {
        Rect box = part.bounds().value_or(Rect{});
        return image.at(int(box.x + box.w / 2 + dx), int(box.y + box.h / 2 + dy));
    }
    Renderer renderer;
    Image image{800, 480, {}};
};

Library fixtureBoards() {
    LoadResult loaded = loadLibrary(std::filesystem::path(KM_TEST_DATA_DIR) / "fixtures" / "puzzles");
    EXPECT_TRUE(loaded.library) << loaded.error;
    return loaded.library ? std::move(*loaded.library) : Library{};
}

TEST(PuzzleScreens, TheLampPanelShowsGreenRightPressesAndARedWrongOne) {
    Screen s(fixtureBoards());
    ASSERT_TRUE(s.lib.find("PuzzleLampPanel"));
    const SequenceRow& row = *puzzle::rowOf(level1::SEQUENCE_PUZZLES, 11);  // order 5, 1, 6, 7, 8
    s.host.flags = {3};
    s.show("PuzzleLampPanel", row.armLabel, row.finish);
    s.arm<SequencePuzzle>(row);
    for (int button : {5, 1, 6, 9}) s.click('c', button);  // three right, then a wrong one
    s.shoot("sequence");
    // Inside the rim, where the inner glows are strongest.
    std::uint32_t dark = s.near(s.part('c', 2), -29, 0);
    std::uint32_t right = s.near(s.part('c', 5), -29, 0);
    std::uint32_t wrong = s.near(s.part('c', 9), -29, 0);
    EXPECT_GT(green(right), green(dark) + 40);
    EXPECT_GT(green(right), red(right));
    EXPECT_GT(red(wrong), red(dark) + 40);
    EXPECT_GT(red(wrong), green(wrong));
}

TEST(PuzzleScreens, TheSafeShowsItsDrumsTurnedToTheirFaces) {
    Screen s(fixtureBoards());
    ASSERT_TRUE(s.lib.find("PuzzleSafe"));
    const DialRow& row = *puzzle::rowOf(level1::DIAL_PUZZLES, 1);  // answer 5, 1, 4, 2
    s.show("PuzzleSafe", row.armLabel, row.finish);
    s.arm<DialPuzzle>(row);
    s.shoot("dial-start");
    std::uint32_t face1 = s.near(s.part('c', 1), 0, 0);
    for (int n = 0; n < 4; ++n) s.click('c', 1);
    for (int n = 0; n < 3; ++n) s.click('c', 3);
    s.shoot("dial");
    EXPECT_EQ(s.part('c', 1).currentFrame(), 5);
    // The drum's window shows another numeral: the ink at its centre moved.
    EXPECT_NE(s.near(s.part('c', 1), 0, 0), face1);
}

TEST(PuzzleScreens, ThePictureBoardShowsTheSelectionGlowOnTwoTilesSlidingAcross) {
    Screen s(fixtureBoards());
    ASSERT_TRUE(s.lib.find("PuzzleTileBoard"));
    const SwapRow& row = *puzzle::rowOf(level1::SWAP_PUZZLES, 4);
    s.show("PuzzleTileBoard", row.armLabel, row.finish);
    s.arm<SwapPuzzle>(row);
    s.click('m', 1);
    s.click('m', 2);
    s.wait(450);
    s.click('m', 5);
    s.click('m', 6);
    s.wait(70);  // early in the slide, both tiles in sight
    s.shoot("swap");
    // Just outside the top edge of a sliding tile, against one that is not picked.
    std::uint32_t plain = s.near(s.part('m', 4), 0, -57);
    std::uint32_t picked = s.near(s.part('m', 5), 0, -57);
    EXPECT_GT(green(picked), green(plain) + 60);
    EXPECT_GT(green(picked), red(picked));
}

}  // namespace
}  // namespace km
