// A puzzle's state ends with it: the engine destroys the puzzle when its close-up closes, and none of its
// timers or tweens may run afterwards (the sanitizer build turns a callback into a destroyed puzzle into a
// failure). The close-up is left on the stage here, so whatever a surviving callback did would show.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/puzzles/dial_puzzle.hpp"
#include "engine/puzzles/puzzle_common.hpp"
#include "engine/puzzles/sequence_puzzle.hpp"
#include "engine/puzzles/swap_puzzle.hpp"
#include "levels/level1/puzzle_instances.hpp"
#include "levels/level2/puzzle_instances.hpp"
#include "levels/level3/puzzle_instances.hpp"
#include "tests/puzzles/board.hpp"

namespace km {
namespace {

using test::Board;

struct Case {
    std::string delay;
    int level;
    std::function<void(Board&)> start;      // arms a puzzle and sets the delay off
    std::function<void(Board&)> unchanged;  // checks what the delayed step would have changed
};

void armSequence(Board& b, const SequenceRow& r) {
    b.open("Button", 'c', r.k, r.armLabel, r.finish);
    b.arm<SequencePuzzle>(r);
}
void armSwap(Board& b, const SwapRow& r) {
    b.open("Tile", 'm', r.k, r.armLabel, r.finish);
    b.arm<SwapPuzzle>(r);
}

TEST(PuzzleLifetime, EndingAPuzzleDuringAnyOfItsDelaysCancelsWhatWasPending) {
    const SequenceRow& judged = *puzzle::rowOf(level2::SEQUENCE_PUZZLES, 1);  // order 1, 2, 3; flag 34
    const SequenceRow& single = *puzzle::rowOf(level1::SEQUENCE_PUZZLES, 3);
    const DialRow& switches = *puzzle::rowOf(level1::DIAL_PUZZLES, 6);
    const SwapRow& board = *puzzle::rowOf(level1::SWAP_PUZZLES, 4);
    const SwapRow& row = *puzzle::rowOf(level3::SWAP_PUZZLES, 22);
    auto notFinished = [](Board& b) { EXPECT_FALSE(b.finished()); };
    const Case cases[] = {
        {"glow feedback", 2,
         [&](Board& b) {
             armSequence(b, judged);
             b.click('c', 2);
         },
         [](Board& b) { EXPECT_TRUE(b.lit('c', 2)); }},
        {"sequence finish", 2,
         [&](Board& b) {
             b.host.flags = {34};
             armSequence(b, judged);
             for (int button : {1, 2, 3}) b.click('c', button);
         },
         notFinished},
        {"single right button", 1,
         [&](Board& b) {
             armSequence(b, single);
             b.click('c', 5);
         },
         [](Board& b) {
             EXPECT_FALSE(b.host.flag(13));
             EXPECT_FALSE(b.finished());
         }},
        {"dial finish", 1,
         [&](Board& b) {
             b.open("Dial2", 'c', switches.k, switches.armLabel, switches.finish);
             b.arm<DialPuzzle>(switches);
             for (int d = 1; d <= 4; ++d) b.click('c', d);
         },
         notFinished},
        {"swap moves", 1,
         [&](Board& b) {
             armSwap(b, board);
             b.click('m', 1);
             b.click('m', 2);
             b.wait(200);
         },
         [](Board& b) {
             EXPECT_EQ(b.part('m', 1).currentFrame(), 1);  // the pictures were never exchanged
             EXPECT_TRUE(b.lit('m', 1));
         }},
        {"pick cancel", 1,
         [&](Board& b) {
             armSwap(b, board);
             b.click('m', 1);
             b.click('m', 3);
         },
         [](Board& b) { EXPECT_TRUE(b.lit('m', 1)); }},
        {"swap finish", 3,
         [&](Board& b) {
             b.host.flags = {27};
             armSwap(b, row);
             for (auto [t, u] : test::swapPath(row)) {
                 b.click('m', t);
                 b.click('m', u);
                 b.wait(450);
             }
             ASSERT_TRUE(b.host.flag(28));
         },
         notFinished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        Board b(c.level);
        c.start(b);
        b.puzzle.reset();
        b.wait(2000);
        c.unchanged(b);
    }
}

}  // namespace
}  // namespace km
