// The swap puzzle on the boards of the three levels.
#include <gtest/gtest.h>

#include <set>

#include "engine/puzzles/puzzle_common.hpp"
#include "engine/puzzles/swap_puzzle.hpp"
#include "levels/level1/puzzle_instances.hpp"
#include "levels/level2/puzzle_instances.hpp"
#include "levels/level3/puzzle_instances.hpp"
#include "tests/puzzles/board.hpp"

namespace km {
namespace {

using test::Board;

// Plays swap puzzles tile by tile and checks pictures, glows, positions, the gate and the flags.
// SwapBoard opens a close-up for a table row and arms the puzzle; swap makes one exchange and
// waits for it to end, and solve runs the path from the row's start faces to its answer. A tile's
// picture is its current frame, so the tests read the state of the board from frames. Each
// exchange must end before the next click, because the gate is closed while tiles slide.
const SwapRow& row(const std::vector<SwapRow>& rows, int zoomShot) {
    const SwapRow* r = puzzle::rowOf(rows, zoomShot);
    EXPECT_NE(r, nullptr) << "zoom shot " << zoomShot;
    return *r;
}

constexpr double kSwapDoneMs = 450;  // the 0.4 s moves and the frame tick that ends them

struct SwapBoard : Board {
    SwapBoard(const SwapRow& r, std::set<int> flags) : Board(r.level), row(r) {
        host.flags = std::move(flags);
        reopen();
    }
    void reopen() {
        open("Tile", 'm', row.k, row.armLabel, row.finish);
        arm<SwapPuzzle>(row);
    }
    int face(int t) const { return part('m', t).currentFrame(); }
    std::vector<int> faces() const {
        std::vector<int> f;
        // Tiles are numbered from 1, so index 0 holds tile 1, in the same order as startFaces and
        // answer in the row.
        for (int t = 1; t <= row.k; ++t) f.push_back(face(t));
        return f;
    }
    // The two tiles must be neighbours and free: otherwise the second click cancels the pick, or a
    // locked tile ignores it, and no pictures change.
    void swap(int a, int b) {
        click('m', a);
        click('m', b);
        wait(kSwapDoneMs);
    }
    // The path is worked out from the row and not from the current board, so call this on a
    // freshly armed one. The ASSERT leaves this helper, not the test that called it.
    void solve() {
        auto path = test::swapPath(row);
        ASSERT_FALSE(path.empty());
        for (auto [a, b] : path) swap(a, b);
    }
    SwapRow row;
};

TEST(SwapPuzzle, PickingANonNeighbourOrTheSameTileAgainCancelsTheFirstPickAfter50ms) {
    // Tile 3 is not a neighbour of tile 1, and 1 is the picked tile itself; both take the same 50
    // ms cancel.
    for (int second : {3, 1}) {
        SCOPED_TRACE("second pick " + std::to_string(second));
        SwapBoard b(row(level1::SWAP_PUZZLES, 4), {});
        b.click('m', 1);
        EXPECT_EQ(b.glowOf('m', 1), b.row.glow);
        b.click('m', second);
        EXPECT_FALSE(b.host.gateOpen());
        EXPECT_FALSE(b.lit('m', 3));
        b.wait(49);
        EXPECT_TRUE(b.lit('m', 1));
        b.wait(1);
        EXPECT_FALSE(b.lit('m', 1));
        EXPECT_TRUE(b.host.gateOpen());
        EXPECT_EQ(b.faces(), b.row.startFaces);
        // The next click starts a new attempt.
        b.swap(2, 1);
        // Had tile 1 still been picked, the click on 2 would have started the slide and the click
        // on 1 would have met a closed gate. The exchange itself turns 1, 2 into 2, 1.
        EXPECT_EQ(b.face(1), 2);
        EXPECT_EQ(b.face(2), 1);
    }
}

TEST(SwapPuzzle, ANeighbourSlidesAcrossIn04sThenBothTilesSitHomeWithTheirPicturesExchanged) {
    SwapBoard b(row(level1::SWAP_PUZZLES, 4), {});
    Clip& m1 = b.part('m', 1);
    Clip& m2 = b.part('m', 2);
    double x1 = m1.x(), x2 = m2.x();
    b.click('m', 1);
    b.click('m', 2);
    EXPECT_TRUE(b.lit('m', 1));
    EXPECT_TRUE(b.lit('m', 2));
    EXPECT_FALSE(b.host.gateOpen());
    // A quadratic ease-out has covered 1 - (1 - 0.5)² = 0.75 of the way at half time. The pictures
    // are still the old ones, as the frames change when the slide ends.
    b.wait(200);  // half the time, three quarters of the way with the default ease-out
    EXPECT_NEAR(m1.x(), x1 + 0.75 * (x2 - x1), 0.01);
    EXPECT_NEAR(m2.x(), x2 + 0.75 * (x1 - x2), 0.01);
    EXPECT_EQ(b.face(1), 1);
    b.wait(kSwapDoneMs - 200);
    // Compared exactly: the tiles are put back on their starting places, not left where the slide
    // brought them.
    EXPECT_EQ(m1.x(), x1);
    EXPECT_EQ(m2.x(), x2);
    EXPECT_EQ(b.face(1), 2);
    EXPECT_EQ(b.face(2), 1);
    EXPECT_FALSE(b.lit('m', 1));
    EXPECT_FALSE(b.lit('m', 2));
    EXPECT_TRUE(b.host.gateOpen());
}

TEST(SwapPuzzle, Level3ZoomShot21LocksEveryTileThatShowsItsAnswer) {
    SwapBoard b(row(level3::SWAP_PUZZLES, 21), {});  // start 6, 5, 4, 2, 3, 1; answer 1..6
    // Turns 6, 5, 4, 2, 3, 1 into 1, 5, 4, 2, 3, 6, so tiles 1 and 6 both reach their answers in
    // one exchange.
    b.swap(1, 6);
    EXPECT_EQ(b.face(1), 1);
    EXPECT_EQ(b.face(6), 6);
    for (int locked : {1, 6}) {
        b.click('m', locked);
        EXPECT_FALSE(b.lit('m', locked)) << "tile " << locked;
    }
    b.swap(2, 5);
    EXPECT_EQ(b.faces(), (std::vector<int>{1, 3, 4, 2, 5, 6}));
    b.click('m', 5);
    EXPECT_FALSE(b.lit('m', 5));  // reached its answer: locked
    b.click('m', 2);
    EXPECT_TRUE(b.lit('m', 2));  // moved, but not to its answer: still free
}

TEST(SwapPuzzle, ArmingAgainShowsTheStartFacesAndForgetsThePick) {
    SwapBoard b(row(level2::SWAP_PUZZLES, 32), {});
    b.swap(1, 2);
    ASSERT_NE(b.faces(), b.row.startFaces);
    // Leaves a pick pending when the puzzle is armed again on the same close-up.
    b.click('m', 3);
    b.arm<SwapPuzzle>(b.row);
    EXPECT_EQ(b.faces(), b.row.startFaces);
    EXPECT_FALSE(b.lit('m', 3));
    b.click('m', 4);  // a neighbour of 3, yet only a first pick now
    EXPECT_TRUE(b.host.gateOpen());
    EXPECT_TRUE(b.lit('m', 4));
}

TEST(SwapPuzzle, ABoardIsNeverSolvedBeforeItsFlagAndTheNextSwapThatLeavesItAtTheAnswerSolvesIt) {
    for (int zoomShot : {4, 22}) {
        const SwapRow& r = row(zoomShot == 4 ? level1::SWAP_PUZZLES : level3::SWAP_PUZZLES, zoomShot);
        SCOPED_TRACE("level " + std::to_string(r.level) + " zoom shot " + std::to_string(zoomShot));
        SwapBoard b(r, {});
        b.solve();
        EXPECT_EQ(b.faces(), r.answer);
        b.wait(2000);
        EXPECT_FALSE(b.host.flag(r.flagSet));
        EXPECT_FALSE(b.finished());
        EXPECT_TRUE(b.host.gateOpen());

        // Setting the flag does not solve the board by itself. The first swap below takes it away
        // from the answer, the second brings it back and solves it.
        b.host.flags = {r.precondition.front()};
        int other = r.adjacency[0].front();
        b.swap(1, other);
        EXPECT_FALSE(b.host.flag(r.flagSet));
        b.swap(1, other);
        EXPECT_TRUE(b.host.flag(r.flagSet));
        b.wait(r.delayMs);
        EXPECT_TRUE(b.finished());
    }
}

// In level 1 a rejected pick tests the board too; elsewhere only a swap does.
TEST(SwapPuzzle, InLevel1ARejectedPickSolvesABoardThatShowsTheAnswerOnceTheFlagIsSet) {
    for (int zoomShot : {4, 22}) {
        const SwapRow& r = row(zoomShot == 4 ? level1::SWAP_PUZZLES : level3::SWAP_PUZZLES, zoomShot);
        SCOPED_TRACE("level " + std::to_string(r.level));
        SwapBoard b(r, {});
        b.solve();
        // Set after solve, so that no swap of the path could solve the board and the rejected pick
        // is the first test made with the flag.
        b.host.flags = {r.precondition.front()};
        b.click('m', 1);
        b.click('m', 3);  // not a neighbour of tile 1 on either board
        b.wait(50);
        bool level1 = r.level == 1;
        EXPECT_EQ(b.host.flag(r.flagSet), level1);
        EXPECT_EQ(b.finished(), level1);
        // A solved board keeps the gate closed for its finishing label, even when the cancel ends later.
        EXPECT_EQ(b.host.gateOpen(), !level1);
        EXPECT_EQ(b.host.removed, level1 ? std::vector<int>{19} : std::vector<int>{});
    }
}

}  // namespace
}  // namespace km
