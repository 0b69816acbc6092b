// The inspection window: opening on an inspectable item's icon, closing, the release rule and clue flags.
#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

class Inspection : public EngineTest {
public:
    // There is no move between press and release, so the icon is tapped and not dragged.
    void pressIcon(int item) {
        press(item);
        release();
    }
};

TEST_F(Inspection, TheLetterOpensTakingTheStampInsideReleasesItAndTheButtonCloses) {
    startLevel();
    newGame();
    give({9, 5});
    pressIcon(5);
    EXPECT_EQ(label("IN_WIN_PAN"), "a1");
    EXPECT_TRUE(visible("CloseBtn"));
    EXPECT_TRUE(level()->GME_IN_WIN_PRESSED);
    EXPECT_EQ(level()->GME_IN_WIN_NUM, 1);
    EXPECT_FALSE(level()->PAN_PRESSED) << "no drag";

    tap("IN_WIN_PAN.in_1.obj6_0");
    wait(600);
    // The stamp goes into slot 0, ahead of item 9, and the letter's place is given up.
    EXPECT_EQ(panel(), (std::vector<int>{6, 9})) << "the letter left the panel";
    // An icon that left the panel is back at its home position, which its "dx" property holds.
    Clip& letter = level()->icon(5);
    EXPECT_EQ(letter.x(), letter.prop("dx"));
    EXPECT_EQ(label("IN_WIN_PAN"), "a1") << "the window still shows it";

    tap("CloseBtn");
    EXPECT_EQ(label("IN_WIN_PAN"), "empty");
    EXPECT_FALSE(visible("CloseBtn"));
    EXPECT_FALSE(level()->GME_IN_WIN_PRESSED);
    EXPECT_EQ(level()->GME_IN_WIN_NUM, 0);
}

TEST_F(Inspection, WhileOneItemIsShownAnotherInspectableIconDoesNothing) {
    startLevel();
    newGame();
    give({5, 7});
    pressIcon(7);
    EXPECT_EQ(label("IN_WIN_PAN"), "a2");
    // This is the flag that arms zoom shot 7 in the rooms tests.
    EXPECT_TRUE(level()->flag(17)) << "seeing the map is a clue";
    pressIcon(5);
    EXPECT_EQ(label("IN_WIN_PAN"), "a2");

    // The zoom shot hides only the button; the window stays on "a2", and a press on the icon of
    // the item it shows is still answered.
    openZoom(3);
    EXPECT_FALSE(visible("CloseBtn")) << "a zoom shot's arrows hide it";
    EXPECT_EQ(label("IN_WIN_PAN"), "a2");
    pressIcon(7);
    EXPECT_TRUE(visible("CloseBtn")) << "the shown item's icon brings it back";
}

TEST_F(Inspection, APickupElsewhereUnderAFrameThatNeverReleasesRemovesNothing) {
    startLevel();
    newGame();
    give({7});
    pressIcon(7);
    goRight();
    tap("Clip2.obj1_0");
    wait(600);
    // Item 7 stays although something was picked up while it was shown, unlike the letter, which
    // goes when its stamp is taken.
    EXPECT_EQ(panel(), (std::vector<int>{1, 7}));
}

TEST_F(Inspection, AFrameWhoseWorkIsDoneShowsItAtOnceWhenOpenedAgain) {
    startLevel();
    newGame();
    give({7});
    // With flag 13 set before the opening, the frame goes straight to "a3" and the input stays on.
    setFlags({13});
    pressIcon(7);
    EXPECT_EQ(label("IN_WIN_PAN.in_2"), "a3");
    EXPECT_TRUE(gateOpen());
}

}  // namespace
}  // namespace km::test
