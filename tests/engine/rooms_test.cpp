// Rooms and zoom shots: arrows by the navigation tables, arming and completion, opening and closing, nested
// views, and the puzzle of the open close-up.
#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

class Rooms : public EngineTest {
public:
    // The path is built from the room on show, so this answers only for zoom shots of the current
    // room. A click listener on the room view is what counts as armed.
    bool armed(int n) {
        return clip("Clip" + std::to_string(level()->currentRoom()) + ".m" + std::to_string(n))
            ->hasListener(PointerType::Click);
    }
    // The order is right, left, up, down, and the Arrows literals below rely on it: {false, false,
    // false, true} means that the down arrow alone shows.
    std::vector<bool> arrows() {
        return {visible("RightBtn"), visible("LeftBtn"), visible("UpBtn"), visible("DownBtn")};
    }
};

using Arrows = std::vector<bool>;

TEST_F(Rooms, ArrowsFollowTheNavigationTables) {
    startLevel();
    newGame();
    EXPECT_EQ(arrows(), (Arrows{true, false, false, false}));
    goRight();
    EXPECT_EQ(lclip()->currentLabel(), "a2");
    EXPECT_EQ(level()->GME_FRAME, 3);
    EXPECT_EQ(arrows(), (Arrows{false, true, false, false}));
    // The up arrow is hidden in this room, so its handler is called directly, inside a stage
    // dispatch, instead of by a tap.
    stage().dispatch("up", [&] { level()->BTN_PROC_ARR(3); });
    EXPECT_EQ(lclip()->currentLabel(), "a2") << "up goes nowhere";
    goLeft();
    EXPECT_EQ(lclip()->currentLabel(), "a1");
    openZoom(1);
    EXPECT_EQ(arrows(), (Arrows{false, false, false, true}));
}

TEST_F(Rooms, AFinishedZoomShotNoLongerOpensAndTheOthersReactAfterAClose) {
    startLevel();
    newGame();
    give({1});
    openZoom(1);
    EXPECT_EQ(level()->GME_TOPCOUNT, 1);
    // GME_ID holds 4, the index the clip has again after the close below; while open it sits at
    // the last index instead.
    EXPECT_EQ(level()->GME_ID, 4) << "its place among the room's children";
    EXPECT_EQ(clip("Clip1")->childIndex(*clip("Clip1.m1")), clip("Clip1")->numChildren() - 1) << "on top";
    dropOn(1, closeUp(1));
    until([&] { return label(closeUp(1)) == "a3"; }, "the chest open");
    tap(closeUp(1) + ".obj5_0");
    wait(600);
    tap(closeUp(1) + ".obj3_0");
    wait(600);
    down();
    stage().runOneFrame();
    EXPECT_EQ(clip("Clip1")->childIndex(*clip("Clip1.m1")), 4) << "back in its place";
    EXPECT_EQ(num(level()->COMPLETE_ARR, 1), 1);
    EXPECT_FALSE(armed(1));
    EXPECT_EQ(label("Clip1.m1.m1_2"), "a2") << "a finished zoom shot keeps its room view";
    tapZoom(1);
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    EXPECT_TRUE(armed(3));
}

TEST_F(Rooms, ARangeWidenedByAFlagArmsItsZoomShotOnTheNextEntry) {
    startLevel();
    newGame();
    goRight();
    EXPECT_FALSE(armed(7));
    // Room 2 is already on show when the flag is set, so the test leaves and comes back to get a
    // new entry.
    setFlags({17});
    goLeft();
    goRight();
    EXPECT_TRUE(armed(7));
}

TEST_F(Rooms, TheDownArrowLeavesANestedViewFirstAndClosesTheZoomShotNext) {
    startLevel();
    newGame();
    setFlags({17});
    goLeft();
    goRight();
    openZoom(7);
    tap(closeUp(7) + ".clickmc");
    EXPECT_EQ(label(closeUp(7)), "a2");
    // While DOWN_CLIP is set, a down press returns that clip to "a1" and clears the pointer; once
    // it is null, the next press closes the zoom shot.
    EXPECT_EQ(level()->DOWN_CLIP, clip(closeUp(7)));
    EXPECT_NE(level()->armedPuzzle(), nullptr);

    down();
    EXPECT_EQ(label(closeUp(7)), "a1");
    EXPECT_EQ(level()->DOWN_CLIP, nullptr);
    EXPECT_EQ(level()->GME_TOPCOUNT, 7);
    EXPECT_TRUE(clip(closeUp(7) + ".clickmc")->hasListener(PointerType::Click))
        << "the trigger is armed again";

    down();
    stage().runOneFrame();
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    EXPECT_EQ(level()->armedPuzzle(), nullptr) << "the puzzle ends with its close-up";
}

TEST_F(Rooms, ASolvedNestedViewLetsOneDownPressClose) {
    startLevel();
    newGame();
    setFlags({17});
    goLeft();
    goRight();
    openZoom(7);
    tap(closeUp(7) + ".clickmc");
    // The order matters: 1, 2, 3 solves the mirror, while the lifetime test taps c2 first and gets
    // the red glow of a wrong rune.
    for (int rune : {1, 2, 3}) tap(closeUp(7) + ".c" + std::to_string(rune));
    until([&] { return label(closeUp(7)) == "a4"; }, "the mirror solved");
    EXPECT_TRUE(level()->flag(15));
    // Solving clears DOWN_CLIP without a down press, which is why one press is enough to close
    // here.
    EXPECT_EQ(level()->DOWN_CLIP, nullptr);
    EXPECT_TRUE(gateOpen());
    down();
    stage().runOneFrame();
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
}

}  // namespace
}  // namespace km::test
