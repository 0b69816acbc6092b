// Every instance row of the three levels: solved by its answer only under its precondition, and then doing
// exactly what its row says (flag, item, release, and the finishing label after its delay).
#include <gtest/gtest.h>

#include <ostream>
#include <set>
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

// Failures name the instance.
template <class Row>
std::string nameOf(const Row& r) {
    return "L" + std::to_string(r.level) + "Z" + std::to_string(r.zoomShot);
}
void PrintTo(const SequenceRow& r, std::ostream* os) {
    *os << nameOf(r);
}
void PrintTo(const DialRow& r, std::ostream* os) {
    *os << nameOf(r);
}
void PrintTo(const SwapRow& r, std::ostream* os) {
    *os << nameOf(r);
}

namespace {

using test::Board;

template <class Row>
std::vector<Row> allLevels(const std::vector<Row>& a, const std::vector<Row>& b, const std::vector<Row>& c) {
    std::vector<Row> out = a;
    out.insert(out.end(), b.begin(), b.end());
    out.insert(out.end(), c.begin(), c.end());
    return out;
}

// What each family needs to put a row on a board and enter its answer. `enter` returns with the last
// input just made; the solving moment is then the current time, except for a swap, which is solved when
// its moves end.
struct SequenceFamily {
    using Puzzle = SequencePuzzle;
    static void open(Board& b, const SequenceRow& r) { b.open("Button", 'c', r.k, r.armLabel, r.finish); }
    static void enter(Board& b, const SequenceRow& r) {
        for (size_t i = 0; i < r.order.size(); ++i) {
            if (i) b.wait(310);  // past any feedback
            b.click('c', r.order[i]);
        }
    }
    static void untilSolved(Board&, const SequenceRow&) {}
};

struct DialFamily {
    using Puzzle = DialPuzzle;
    static void open(Board& b, const DialRow& r) {
        int faces = r.variant == DialVariant::FixedWrap ? r.wrap : 2;
        b.open("Dial" + std::to_string(faces), 'c', r.k, r.armLabel, r.finish);
    }
    static void enter(Board& b, const DialRow& r) {
        ASSERT_EQ(int(r.answer.size()), r.k);
        for (int d = 1; d <= r.k; ++d) {
            for (int n = 1; n < r.answer[d - 1]; ++n) b.click('c', d);
        }
    }
    static void untilSolved(Board&, const DialRow&) {}
};

struct SwapFamily {
    using Puzzle = SwapPuzzle;
    static void open(Board& b, const SwapRow& r) { b.open("Tile", 'm', r.k, r.armLabel, r.finish); }
    static void enter(Board& b, const SwapRow& r) {
        ASSERT_EQ(int(r.startFaces.size()), r.k);
        ASSERT_EQ(int(r.answer.size()), r.k);
        ASSERT_EQ(int(r.adjacency.size()), r.k);
        auto path = test::swapPath(r);
        ASSERT_FALSE(path.empty()) << "no swaps lead to the answer";
        for (size_t i = 0; i < path.size(); ++i) {
            if (i) b.wait(450);  // past the moves
            b.click('m', path[i].first);
            b.click('m', path[i].second);
        }
    }
    static void untilSolved(Board& b, const SwapRow& r) {
        for (int ms = 0; ms < 1000 && !b.host.flag(r.flagSet); ++ms) b.wait(1);
    }
};

template <class Family, class Row>
void expectSolvedOnlyUnderPrecondition(const Row& r) {
    Board b(r.level);
    if (!r.precondition.empty()) {
        Family::open(b, r);
        b.template arm<typename Family::Puzzle>(r);
        Family::enter(b, r);
        b.wait(2000);
        EXPECT_FALSE(b.finished()) << "solved without its precondition";
        EXPECT_TRUE(b.host.flags.empty());
        b.close();
    }
    b.host.flags.insert(r.precondition.begin(), r.precondition.end());
    Family::open(b, r);
    b.template arm<typename Family::Puzzle>(r);
    Family::enter(b, r);
    Family::untilSolved(b, r);
    if (r.delayMs > 0) {
        b.wait(r.delayMs - 1);
        EXPECT_FALSE(b.finished()) << "finished before its delay";
    }
    b.wait(r.delayMs > 0 ? 1 : 0);
    ASSERT_EQ(b.finishedAt.size(), 1u) << "the finishing label was not played once";
    EXPECT_EQ(b.closeUp->currentLabel(), r.finish);

    std::set<int> flags(r.precondition.begin(), r.precondition.end());
    if (r.flagSet) flags.insert(r.flagSet);
    EXPECT_EQ(b.host.flags, flags);
    EXPECT_EQ(b.host.removed, r.itemOut ? std::vector<int>{r.itemOut} : std::vector<int>{});
    EXPECT_EQ(b.host.releases, r.release ? 1 : 0);
}

// The answer a puzzle gives of itself (what the solvability explorer plays) solves it, and there is none
// while its precondition is unmet.
template <class Family, class Row>
void expectItsAnswerSolvesIt(const Row& r) {
    Board b(r.level);
    Family::open(b, r);
    b.template arm<typename Family::Puzzle>(r);
    if (!r.precondition.empty()) {
        EXPECT_TRUE(b.puzzle->answer().empty()) << "an answer without its precondition";
    }
    b.host.flags.insert(r.precondition.begin(), r.precondition.end());
    ASSERT_FALSE(b.puzzle->answer().empty());
    // As the explorer plays it: the first press of the answer, then the answer asked again.
    for (int press = 0; press < 64 && !b.finished() && !b.puzzle->answer().empty(); ++press) {
        b.click(*b.puzzle->answer().front());
        b.wait(600);  // past any feedback or move
    }
    b.wait(r.delayMs);
    EXPECT_EQ(b.finishedAt.size(), 1u) << "its answer did not solve it";
}

class SequenceRows : public ::testing::TestWithParam<SequenceRow> {};
TEST_P(SequenceRows, SolvedByTheAnswerItGives) {
    expectItsAnswerSolvesIt<SequenceFamily>(GetParam());
}
TEST_P(SequenceRows, SolvedByItsOrderOnlyUnderItsPrecondition) {
    expectSolvedOnlyUnderPrecondition<SequenceFamily>(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Levels, SequenceRows,
                         ::testing::ValuesIn(allLevels(level1::SEQUENCE_PUZZLES, level2::SEQUENCE_PUZZLES,
                                                       level3::SEQUENCE_PUZZLES)),
                         [](const auto& row) { return nameOf(row.param); });

class DialRows : public ::testing::TestWithParam<DialRow> {};
TEST_P(DialRows, SolvedByTheAnswerItGives) {
    expectItsAnswerSolvesIt<DialFamily>(GetParam());
}
TEST_P(DialRows, SolvedByItsAnswerOnlyUnderItsPrecondition) {
    expectSolvedOnlyUnderPrecondition<DialFamily>(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Levels, DialRows,
                         ::testing::ValuesIn(allLevels(level1::DIAL_PUZZLES, level2::DIAL_PUZZLES,
                                                       level3::DIAL_PUZZLES)),
                         [](const auto& row) { return nameOf(row.param); });

class SwapRows : public ::testing::TestWithParam<SwapRow> {};
TEST_P(SwapRows, SolvedByTheAnswerItGives) {
    expectItsAnswerSolvesIt<SwapFamily>(GetParam());
}
TEST_P(SwapRows, SolvedByItsAnswerOnlyUnderItsPrecondition) {
    expectSolvedOnlyUnderPrecondition<SwapFamily>(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Levels, SwapRows,
                         ::testing::ValuesIn(allLevels(level1::SWAP_PUZZLES, level2::SWAP_PUZZLES,
                                                       level3::SWAP_PUZZLES)),
                         [](const auto& row) { return nameOf(row.param); });

// After a wrong press a judged attempt starts over, so its answer is the whole order again; a silent attempt
// is spoiled until the next arming, so it has none.
TEST(SequenceAnswer, StartsOverAfterAWrongPressOrIsGoneWhenSpoiled) {
    for (auto variant : {SequenceVariant::RightOrWrong, SequenceVariant::Silent}) {
        SequenceRow r{1, 1,     variant, 3,    "a1",       {2, 3},     {},      9,
                      0, false, 0,       "a2", kRightGlow, kWrongGlow, "press", "clear"};
        Board b(1);
        SequenceFamily::open(b, r);
        b.arm<SequencePuzzle>(r);
        b.click('c', 2);
        b.wait(400);
        EXPECT_EQ(b.puzzle->answer().size(), 1u);
        b.click('c', 1);
        b.wait(400);
        EXPECT_EQ(b.puzzle->answer().size(), variant == SequenceVariant::Silent ? 0u : 2u);
    }
}

// The tables against what the game says of them elsewhere: how many puzzles each level has, one row per
// zoom shot, and which sequence puzzles wait 600 ms.
TEST(InstanceTables, HoldEveryPuzzleOfTheLevelsOncePerZoomShot) {
    EXPECT_EQ(level1::SEQUENCE_PUZZLES.size(), 7u);
    EXPECT_EQ(level1::DIAL_PUZZLES.size(), 7u);
    EXPECT_EQ(level1::SWAP_PUZZLES.size(), 1u);
    EXPECT_EQ(level2::SEQUENCE_PUZZLES.size(), 12u);
    EXPECT_EQ(level2::DIAL_PUZZLES.size(), 1u);
    EXPECT_EQ(level2::SWAP_PUZZLES.size(), 1u);
    EXPECT_EQ(level3::SEQUENCE_PUZZLES.size(), 5u);
    EXPECT_EQ(level3::DIAL_PUZZLES.size(), 5u);
    EXPECT_EQ(level3::SWAP_PUZZLES.size(), 2u);

    std::set<std::pair<int, int>> seen;
    auto once = [&](int level, int zoomShot) {
        EXPECT_TRUE(seen.insert({level, zoomShot}).second)
            << "two puzzles in level " << level << " zoom shot " << zoomShot;
    };
    for (auto& r : allLevels(level1::SEQUENCE_PUZZLES, level2::SEQUENCE_PUZZLES, level3::SEQUENCE_PUZZLES)) {
        once(r.level, r.zoomShot);
        bool slow = (r.level == 2 && r.zoomShot == 22) || r.variant == SequenceVariant::RightFlashes;
        EXPECT_EQ(r.delayMs, slow ? 600 : 300) << nameOf(r);
    }
    for (auto& r : allLevels(level1::DIAL_PUZZLES, level2::DIAL_PUZZLES, level3::DIAL_PUZZLES)) {
        once(r.level, r.zoomShot);
    }
    for (auto& r : allLevels(level1::SWAP_PUZZLES, level2::SWAP_PUZZLES, level3::SWAP_PUZZLES)) {
        once(r.level, r.zoomShot);
    }
}

}  // namespace
}  // namespace km
