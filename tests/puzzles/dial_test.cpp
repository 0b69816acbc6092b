// The dial puzzle's three variants on instances of the three levels.
#include <gtest/gtest.h>

#include <set>

#include "engine/puzzles/dial_puzzle.hpp"
#include "engine/puzzles/puzzle_common.hpp"
#include "levels/level1/puzzle_instances.hpp"
#include "levels/level2/puzzle_instances.hpp"
#include "levels/level3/puzzle_instances.hpp"
#include "tests/puzzles/board.hpp"

namespace km {
namespace {

using test::Board;

const DialRow& row(const std::vector<DialRow>& rows, int zoomShot) {
    const DialRow* r = puzzle::rowOf(rows, zoomShot);
    EXPECT_NE(r, nullptr) << "zoom shot " << zoomShot;
    return *r;
}

// FixedWrap dials have W frames; the others are two-face switches.
struct DialBoard : Board {
    // The flags go into the host before the first arming, so the puzzle starts with its
    // precondition already met or unmet. The row is copied into the board first because reopen
    // reads it.
    DialBoard(const DialRow& r, std::set<int> flags) : Board(r.level), row(r) {
        host.flags = std::move(flags);
        reopen();
    }
    // Swaps in a newly created close-up and arms a new puzzle on it, which puts the dials on face
    // 1 and ends a spoiled attempt. The host is kept, so flags, removed items and the release
    // count carry over.
    void reopen() {
        int faces = row.variant == DialVariant::FixedWrap ? row.wrap : 2;
        open("Dial" + std::to_string(faces), 'c', row.k, row.armLabel, row.finish);
        arm<DialPuzzle>(row);
    }
    int face(int d) const { return part('c', d).currentFrame(); }
    // Turns each dial from face 1 to its answer face.
    void turnToAnswer() {
        // An answer face n takes n - 1 clicks: face 4 needs three, face 1 none. The count is right
        // only for dials still on face 1.
        for (int d = 1; d <= row.k; ++d) {
            for (int n = 1; n < puzzle::entry(row.answer, d); ++n) click('c', d);
        }
    }
    DialRow row;
};

TEST(DialPuzzle, AFixedWrapDialGoesFromItsLastFaceBackToTheFirst) {
    DialBoard b(row(level1::DIAL_PUZZLES, 1), {});  // W 6: faces 1..5
    std::vector<int> seen;
    for (int n = 0; n < 6; ++n) {
        b.click('c', 1);
        seen.push_back(b.face(1));
    }
    // The fifth click goes from face 5 to face 1, so the symbol's sixth frame is never shown.
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 1, 2}));
    EXPECT_FALSE(b.part('c', 1).playing());
}

TEST(DialPuzzle, Level3ZoomShot1TurnsTheFirstSevenOfFifteenTwoFaceDials) {
    DialBoard b(row(level3::DIAL_PUZZLES, 1), {25});
    for (int d = 1; d <= 7; ++d) b.click('c', d);
    for (int d = 1; d <= 15; ++d) EXPECT_EQ(b.face(d), d <= 7 ? 2 : 1) << "dial " << d;
    // Flag, release and closed gate are checked before any wait: they come with the solving click,
    // and only the finishing label waits out the 700 ms.
    EXPECT_TRUE(b.host.flag(26));
    EXPECT_EQ(b.host.releases, 1);
    EXPECT_FALSE(b.host.gateOpen());
    EXPECT_FALSE(b.part('c', 8).hasListener(PointerType::Click));  // disarmed
    b.wait(699);
    EXPECT_FALSE(b.finished());
    b.wait(1);
    EXPECT_EQ(b.closeUp->currentLabel(), "a3");
}

TEST(DialPuzzle, ALatchingSwitchClickedTooOftenSpoilsThePuzzleUntilReopened) {
    DialBoard b(row(level1::DIAL_PUZZLES, 22), {5});  // answer 1, 1, 1, 2, 1, 2, 2, 2, 1
    b.click('c', 1);
    b.click('c', 1);
    EXPECT_EQ(b.face(1), 2);  // latched on its last face
    // Dial 1 has answer 1 and so gets no click here. It stays on face 2 while the other dials
    // reach their answers, which keeps the puzzle unsolved.
    b.turnToAnswer();
    b.wait(500);
    EXPECT_FALSE(b.finished());

    b.reopen();
    EXPECT_EQ(b.face(1), 1);
    b.turnToAnswer();
    EXPECT_FALSE(b.host.gateOpen());
    b.wait(100);
    EXPECT_EQ(b.closeUp->currentLabel(), "a4");
}

TEST(DialPuzzle, Level1ZoomShot6IsSolvedByItsAnswerWithNoPreconditionAndKeepsItsDialsArmed) {
    const DialRow& r = row(level1::DIAL_PUZZLES, 6);
    DialBoard b(r, {});
    // The constructor has armed once already, so the gate is shut by hand to show that arming
    // itself opens it.
    b.host.gateOff();
    b.reopen();
    EXPECT_TRUE(b.host.gateOpen());  // the arming opens the gate
    for (int d = 1; d <= 4; ++d) b.click('c', d);
    EXPECT_FALSE(b.host.gateOpen());
    // Unlike level 3 zoom shot 1, the listeners stay after solving, and the closed gate alone
    // keeps clicks out.
    EXPECT_TRUE(b.part('c', 1).hasListener(PointerType::Click));
    b.wait(99);
    EXPECT_FALSE(b.finished());
    b.wait(1);
    EXPECT_EQ(b.closeUp->currentLabel(), "a4");
    EXPECT_TRUE(b.host.flags.empty());  // the finishing label's script sets flag 2
    EXPECT_EQ(b.host.releases, 0);
}

// The answer is checked only after a click: a precondition set while the dials already match solves
// nothing until a click leaves them all matching again.
TEST(DialPuzzle, APreconditionCountsOnlyFromTheNextClickThatLeavesTheAnswerShown) {
    struct Case {
        int level, zoomShot;
        std::set<int> before, after;
        int clicksAround;  // clicks that turn dial 1 once around
    };
    for (const Case& c : {Case{3, 16, {29}, {29, 30}, 8}, Case{1, 26, {}, {17}, 2}}) {
        const DialRow& r = row(c.level == 1 ? level1::DIAL_PUZZLES : level3::DIAL_PUZZLES, c.zoomShot);
        SCOPED_TRACE("level " + std::to_string(c.level) + " zoom shot " + std::to_string(c.zoomShot));
        DialBoard b(r, c.before);
        b.turnToAnswer();
        b.wait(1000);
        EXPECT_FALSE(b.finished());
        EXPECT_TRUE(b.host.gateOpen());
        b.host.flags = c.after;
        b.wait(1000);
        EXPECT_FALSE(b.finished());
        // Stops one click short of a full turn: seven of eight, or one of two. The gate closes on
        // solving, so an open gate here means not solved yet.
        for (int n = 1; n < c.clicksAround; ++n) b.click('c', 1);
        EXPECT_TRUE(b.host.gateOpen()) << "solved before the dial came round";
        b.click('c', 1);
        b.wait(r.delayMs);
        EXPECT_TRUE(b.finished());
    }
}

TEST(DialPuzzle, Level3ZoomShot30TakesItem14OutOfThePanel) {
    DialBoard b(row(level3::DIAL_PUZZLES, 30), {22});
    b.turnToAnswer();
    // Checked with no wait, so the item goes at the solving click, and exactly once.
    EXPECT_EQ(b.host.removed, (std::vector<int>{14}));
    EXPECT_TRUE(b.host.flag(23));
}

TEST(DialPuzzle, ArmingAgainOnTheSameCloseUpPutsEveryDialBackOnFace1) {
    DialBoard b(row(level2::DIAL_PUZZLES, 5), {25});
    b.click('c', 1);
    b.click('c', 2);
    // Arms without reopening, so the clip still shows face 2 on both dials and only the arming can
    // turn them back.
    b.arm<DialPuzzle>(b.row);
    EXPECT_EQ(b.face(1), 1);
    EXPECT_EQ(b.face(2), 1);
    EXPECT_EQ(b.part('c', 2).prop("num"), 2);
}

}  // namespace
}  // namespace km
