// The sequence puzzle's four variants on instances of the three levels.
#include <gtest/gtest.h>

#include <set>

#include "engine/puzzles/puzzle_common.hpp"
#include "engine/puzzles/sequence_puzzle.hpp"
#include "levels/level1/puzzle_instances.hpp"
#include "levels/level2/puzzle_instances.hpp"
#include "levels/level3/puzzle_instances.hpp"
#include "tests/puzzles/board.hpp"

namespace km {
namespace {

using test::Board;

// Drives sequence puzzles on a test close-up and checks the glows, the gate, the host's flags and
// the close-up's label at chosen moments. The row helper picks an instance from a level's table,
// SequenceBoard opens a close-up for it and arms the puzzle, and the tests then press buttons
// through click or pressAll and let time pass through wait. Flags go in before the first arming.
// Pairs such as wait(299) and wait(1) pin an event to one millisecond: not yet done before the
// second wait, done after it.
const SequenceRow& row(const std::vector<SequenceRow>& rows, int zoomShot) {
    const SequenceRow* r = puzzle::rowOf(rows, zoomShot);
    EXPECT_NE(r, nullptr) << "zoom shot " << zoomShot;
    return *r;
}

struct SequenceBoard : Board {
    // The level comes from the parameter because the base is built before the row member exists.
    // The flags must be in the host before reopen, so that the puzzle is armed with them in place.
    SequenceBoard(const SequenceRow& r, std::set<int> flags) : Board(r.level), row(r) {
        host.flags = std::move(flags);
        reopen();
    }
    // The close-up has to be open before arm, since the puzzle puts its listeners on the buttons
    // in it. A second call starts a new attempt and leaves the flags alone.
    void reopen() {
        open("Button", 'c', row.k, row.armLabel, row.finish);
        arm<SequencePuzzle>(row);
    }
    // The cast is unchecked; it holds because reopen arms a SequencePuzzle and the tests on this
    // board arm no other kind.
    const SequencePuzzle& sequence() const { return static_cast<const SequencePuzzle&>(*puzzle); }
    // Presses with a pause after each, long enough for any feedback to end.
    void pressAll(std::initializer_list<int> buttons) {
        for (int b : buttons) {
            click('c', b);
            // Feedback ends at 300 ms, so 310 leaves a margin. Without the pause a press could
            // meet a closed gate and be lost, and the attempt would be one press short.
            wait(310);
        }
    }
    SequenceRow row;
};

// With order 1, 2, 3 the second press of 1 is held against the 2 due in that place, so the same
// button turns from the right glow to the wrong one.
TEST(SequencePuzzle, AWrongPressGlowsRedStartsOverAndTheNextPressCountsAsFirst) {
    SequenceBoard b(row(level2::SEQUENCE_PUZZLES, 1), {34});  // order 1, 2, 3
    b.click('c', 1);
    EXPECT_EQ(b.glowOf('c', 1), kRightGlow);
    EXPECT_TRUE(b.host.gateOpen());  // a right press keeps the gate open
    b.click('c', 1);
    EXPECT_EQ(b.glowOf('c', 1), kWrongGlow);
    // The wrong press itself does not count as the first of the new attempt, although 1 would be
    // right there: both counts are 0, not 1.
    EXPECT_EQ(b.sequence().pressCount(), 0);
    EXPECT_EQ(b.sequence().rightCount(), 0);
    EXPECT_FALSE(b.host.gateOpen());
    b.wait(299);
    EXPECT_TRUE(b.lit('c', 1));
    b.wait(1);
    EXPECT_FALSE(b.lit('c', 1));
    EXPECT_TRUE(b.host.gateOpen());

    // A wrong press clears the right glows of the attempt too.
    b.click('c', 1);
    // 1 and 2 are right, then 1 comes where 3 is due. Button 2 keeps its right glow during the
    // feedback and goes dark together with button 1 at 300 ms.
    b.click('c', 2);
    b.click('c', 1);
    EXPECT_EQ(b.glowOf('c', 2), kRightGlow);
    b.wait(300);
    EXPECT_FALSE(b.lit('c', 1));
    EXPECT_FALSE(b.lit('c', 2));

    // No waits are needed here, because a right press in this variant leaves the gate open. The
    // flag is set by the third press itself; the label a3 follows 300 ms later.
    for (int button : {1, 2, 3}) b.click('c', button);
    for (int button : {1, 2, 3}) EXPECT_EQ(b.glowOf('c', button), kRightGlow);
    EXPECT_TRUE(b.host.flag(35));
    EXPECT_EQ(b.host.releases, 1);
    EXPECT_FALSE(b.host.gateOpen());
    EXPECT_FALSE(b.part('c', 1).hasListener(PointerType::Click));  // disarmed
    b.wait(299);
    EXPECT_FALSE(b.finished());
    b.wait(1);
    EXPECT_EQ(b.closeUp->currentLabel(), "a3");
    EXPECT_TRUE(b.lit('c', 3));  // the right glows stay
}

TEST(SequencePuzzle, BeforeItsPreconditionEveryPressIsWrong) {
    SequenceBoard b(row(level2::SEQUENCE_PUZZLES, 14), {22});  // needs flags 22 and 23
    for (int button : {1, 2, 3}) {
        b.click('c', button);
        EXPECT_EQ(b.glowOf('c', button), kWrongGlow) << "button " << button;
        b.wait(310);
    }
    EXPECT_FALSE(b.host.flag(24));
    // The flag is added without reopening, so the solve below shows that the precondition is read
    // at the press and not just when the puzzle is armed.
    b.host.flags.insert(23);
    b.pressAll({1, 2, 3});
    EXPECT_TRUE(b.host.flag(24));
    EXPECT_TRUE(b.finished());
}

TEST(SequencePuzzle, SilentPressesAllGlowAlikeAndAWrongOneSpoilsTheAttemptUntilReopened) {
    SequenceBoard b(row(level1::SEQUENCE_PUZZLES, 18), {32});  // order 1, 1, 2, 2, 2
    b.click('c', 2);                                           // wrong, and shown like a right one
    EXPECT_EQ(b.glowOf('c', 2), kPressGlow);
    EXPECT_FALSE(b.host.gateOpen());
    b.wait(300);
    EXPECT_FALSE(b.lit('c', 2));
    EXPECT_TRUE(b.host.gateOpen());

    b.reopen();
    // The second press, 2, is wrong where 1 is due. The correct five that follow must still not
    // set flag 33, since this variant does not start over after a mistake.
    b.pressAll({1, 2, 1, 2, 2});
    b.pressAll({1, 1, 2, 2, 2});
    EXPECT_FALSE(b.host.flag(33));

    b.reopen();
    EXPECT_EQ(b.sequence().pressCount(), 0);
    b.pressAll({1, 1, 2, 2});
    // The last press stands apart from pressAll so that the flag can be checked at once, before
    // the 300 ms that the label takes.
    b.click('c', 2);
    EXPECT_TRUE(b.host.flag(33));
    b.wait(300);
    EXPECT_EQ(b.closeUp->currentLabel(), "a2");
}

TEST(SequencePuzzle, Level1ZoomShot16NeedsFourPressesAfterFlag28) {
    SequenceBoard b(row(level1::SEQUENCE_PUZZLES, 16), {});
    b.pressAll({1, 1, 1, 1});
    EXPECT_FALSE(b.host.flag(29));
    b.host.flags.insert(28);
    // Starts the count anew, so that the four presses made without flag 28 cannot help towards the
    // solve: three presses are then too few and the fourth sets flag 29.
    b.reopen();
    b.pressAll({1, 1, 1});
    EXPECT_FALSE(b.host.flag(29));
    b.pressAll({1});
    EXPECT_TRUE(b.host.flag(29));
    EXPECT_EQ(b.closeUp->currentLabel(), "a2");
}

TEST(SequencePuzzle, SingleRightButtonShowsRightOrWrongAndTwoQuickPressesCannotOverlap) {
    struct Case {
        int zoomShot;
        std::set<int> flags;
        bool solves;
    };
    // Shot 3 solves without a flag and shot 14 with flag 9; without it, shot 14 treats button 5 as
    // wrong too.
    for (const Case& c : {Case{3, {}, true}, Case{14, {9}, true}, Case{14, {}, false}}) {
        SCOPED_TRACE("zoom shot " + std::to_string(c.zoomShot));
        const SequenceRow& r = row(level1::SEQUENCE_PUZZLES, c.zoomShot);
        SequenceBoard b(r, c.flags);
        // Shut beforehand, so that the open gate after reopen can be put down to the arming.
        b.host.gateOff();
        b.reopen();
        EXPECT_TRUE(b.host.gateOpen());  // the arming opens the gate

        b.click('c', 2);
        b.click('c', 5);  // too quick: the gate is closed
        EXPECT_EQ(b.glowOf('c', 2), kSingleWrongGlow);
        EXPECT_FALSE(b.lit('c', 5));
        b.wait(300);
        EXPECT_FALSE(b.lit('c', 2));
        EXPECT_TRUE(b.host.gateOpen());

        b.click('c', 5);
        EXPECT_EQ(b.glowOf('c', 5), c.solves ? kSingleRightGlow : kSingleWrongGlow);
        // Unlike the ordered variants, which set the flag at the solving press, this one sets it
        // when the 300 ms of feedback end, together with the finish.
        b.wait(299);
        EXPECT_FALSE(b.host.flag(r.flagSet));
        b.wait(1);
        EXPECT_FALSE(b.lit('c', 5));
        EXPECT_EQ(b.host.flag(r.flagSet), c.solves);
        EXPECT_EQ(b.finished(), c.solves);
        EXPECT_TRUE(b.part('c', 5).hasListener(PointerType::Click));  // never disarmed
    }
}

TEST(SequencePuzzle, RightPressesFlashAndTheSolvingPressSetsTheFlagAtOnce) {
    SequenceBoard b(row(level3::SEQUENCE_PUZZLES, 15), {10});  // order 1, 2, 1
    b.click('c', 1);
    EXPECT_EQ(b.glowOf('c', 1), kRightGlow);
    EXPECT_FALSE(b.host.gateOpen());
    b.wait(300);
    EXPECT_FALSE(b.lit('c', 1));
    EXPECT_TRUE(b.host.gateOpen());
    b.pressAll({2});
    b.click('c', 1);
    EXPECT_TRUE(b.host.flag(11));
    // Two steps follow the solving press: the flash ends and the gate opens at 300 ms, and the
    // label plays at 300 + 299 + 1 = 600 ms.
    b.wait(300);
    EXPECT_TRUE(b.host.gateOpen());  // the flash ends before the finishing label
    EXPECT_FALSE(b.lit('c', 1));
    b.wait(299);
    EXPECT_FALSE(b.finished());
    b.wait(1);
    EXPECT_EQ(b.closeUp->currentLabel(), "a2");
}

// Between the flash's end at 300 ms and the finishing label at 600 ms the player may close the zoom shot:
// the engine ends the puzzle, and nothing of it runs afterwards.
TEST(SequencePuzzle, ClosingTheZoomShotBeforeTheFinishingLabelPlaysNothingAndKeepsTheGateOpen) {
    SequenceBoard b(row(level2::SEQUENCE_PUZZLES, 19), {24});
    b.pressAll({1, 1, 1, 1, 1, 1, 2, 2});
    b.click('c', 2);
    // 400 ms lies between the two steps; the further 300 ms after closing pass the 600 ms mark at
    // which the label would have played.
    b.wait(400);
    ASSERT_TRUE(b.host.gateOpen());
    b.close();
    b.wait(300);
    EXPECT_FALSE(b.finished());
    EXPECT_TRUE(b.host.gateOpen());
    EXPECT_TRUE(b.host.flag(25));  // the next opening shows the solved state
}

// Should a puzzle outlive its close-up, its finishing step must not play the close-up, nor leave the gate
// that the solving press closed shut.
TEST(SequencePuzzle, AFinishingStepWhoseCloseUpIsGoneOnlyOpensTheGate) {
    SequenceBoard b(row(level2::SEQUENCE_PUZZLES, 22), {12});
    for (int button : {1, 2, 3}) b.click('c', button);
    ASSERT_FALSE(b.host.gateOpen());
    // Takes the close-up off the stage but leaves the puzzle alive, unlike close. The board still
    // holds the clip, so its label can be read afterwards.
    b.stage->root().removeChild(*b.closeUp);
    b.wait(600);
    EXPECT_FALSE(b.finished());
    EXPECT_EQ(b.closeUp->currentLabel(), b.row.armLabel);
    EXPECT_TRUE(b.host.gateOpen());
}

TEST(SequencePuzzle, Level1StopsItsButtonsOnFrame1AndTheOtherLevelsLeaveThemPlaying) {
    for (const SequenceRow* r : {&row(level1::SEQUENCE_PUZZLES, 11), &row(level2::SEQUENCE_PUZZLES, 1)}) {
        SCOPED_TRACE("level " + std::to_string(r->level));
        // A plain Board, because the button has to be set playing between open and arm, which
        // SequenceBoard does in one go.
        Board b(r->level);
        b.open("Button", 'c', r->k, r->armLabel, r->finish);
        Clip& button = b.part('c', 1);
        b.stage->dispatch("blink", [&] { button.gotoAndPlay(2); });  // the buttons blink
        b.arm<SequencePuzzle>(*r);
        EXPECT_EQ(button.playing(), r->level != 1);
        EXPECT_EQ(button.currentFrame(), r->level == 1 ? 1 : 2);
        EXPECT_EQ(button.prop("num"), 1);
        EXPECT_EQ(b.part('c', r->k).prop("num"), r->k);
        EXPECT_TRUE(button.handCursor());
    }
}

TEST(SequencePuzzle, ArmingAgainOnTheSameCloseUpStartsWithDarkButtonsAndNoPresses) {
    SequenceBoard b(row(level2::SEQUENCE_PUZZLES, 1), {34});
    b.click('c', 1);
    b.click('c', 2);
    // Arms without opening again, so the glows of 1 and 2 are still on the parts and the new
    // puzzle has to clear them. Button 3 is then wrong, as 1 is due.
    b.arm<SequencePuzzle>(b.row);
    EXPECT_FALSE(b.lit('c', 1));
    EXPECT_FALSE(b.lit('c', 2));
    b.click('c', 3);  // would finish the old attempt
    EXPECT_EQ(b.glowOf('c', 3), kWrongGlow);
}

}  // namespace
}  // namespace km
