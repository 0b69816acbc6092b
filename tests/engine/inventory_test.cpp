// The inventory panel: pickups flying into slot 0, the layout newest first, removal, the page scroll, pieces
// of a multi-part item and second looks.
#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

// Items reach the panel through give or by tapping a pickup, and the newest takes slot 0, pushing
// the others back. The tests compare the item list with each icon's slot, since the two must agree
// after every change. Flights and page scrolls take time and close the gate meanwhile, so a test
// waits for them to finish before its next tap; scrollToLaterPage does that itself.
class Inventory : public EngineTest {
public:
    void scrollToLaterPage() {
        tap("PAN_MC.Up_Arr");
        wait(600);
    }
};

TEST_F(Inventory, APickupFromALowerPageFliesIntoSlotZeroOnTheTopPage) {
    startLevel();
    newGame();
    goRight();
    give({9, 10, 12, 11, 13});  // 13 newest, in slot 0
    scrollToLaterPage();
    ASSERT_EQ(offset(), -399);
    ASSERT_EQ(slotOf(9), 4);

    // The pickup is tapped from the second page, one page being 399 wide. At 250 ms the item is
    // still flying, and by 550 ms it has landed.
    tap("Clip2.obj1_0");
    EXPECT_FALSE(visible("Clip2.obj1_0"));
    wait(250);
    EXPECT_FALSE(gateOpen()) << "the flight keeps input out";
    EXPECT_EQ(offset(), 0) << "the panel is back on its top page";
    wait(300);
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(clip("called")->x(), 1000);
    EXPECT_EQ(clip("called")->y(), 800);
    EXPECT_EQ(panel(), (std::vector<int>{1, 13, 11, 12, 10, 9}));
    for (size_t k = 0; k < panel().size(); ++k)
        EXPECT_EQ(slotOf(panel()[k]), int(k)) << "item " << panel()[k];
}

TEST_F(Inventory, UsingTheItemOfSlotTwoOfFiveMovesTheLaterOnesUp) {
    startLevel();
    newGame();
    // The last one given comes first, so the slots read 13, 12, 1, 10, 9. Using item 1 moves 10
    // from slot 3 to 2 and 9 from 4 to 3.
    give({9, 10, 1, 12, 13});  // the key in slot 2
    openZoom(1);
    Clip& key = level()->icon(1);
    dropOn(1, closeUp(1));
    EXPECT_EQ(panel(), (std::vector<int>{13, 12, 10, 9}));
    EXPECT_EQ(slotOf(10), 2);
    EXPECT_EQ(slotOf(9), 3);
    EXPECT_EQ(key.x(), key.prop("dx"));
    EXPECT_EQ(key.y(), key.prop("dy"));
    EXPECT_EQ(slotOf(1), -1);
}

TEST_F(Inventory, ScrollingStopsAtTheFirstAndLastPageWithTheGateOpen) {
    startLevel();
    newGame();
    tap("PAN_MC.Down_Arr");
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(offset(), 0);
    // Eight pages of 399 end at -3192, and one page back is -2793.
    for (int page = 1; page <= 8; ++page) scrollToLaterPage();
    EXPECT_EQ(offset(), -3192);
    tap("PAN_MC.Up_Arr");
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(level()->stage().runningTweens(), 0);
    tap("PAN_MC.Down_Arr");
    EXPECT_FALSE(gateOpen()) << "a scroll keeps input out while it moves";
    wait(600);
    EXPECT_EQ(offset(), -2793);
    EXPECT_TRUE(gateOpen());
}

TEST_F(Inventory, TheFirstPieceFliesInAndLaterOnesOnlyCount) {
    startLevel();
    newGame();
    goRight();
    openZoom(5);
    tap(closeUp(5) + ".obj2_1");
    EXPECT_FALSE(gateOpen());
    wait(600);
    EXPECT_EQ(panel(), (std::vector<int>{2}));
    EXPECT_EQ(level()->SameCount, 1);
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md2.stxt")->text(), "1");
    EXPECT_TRUE(visible("PAN_MC.CONT_MC.md2.stxt"));

    tap(closeUp(5) + ".obj2_2");
    EXPECT_TRUE(gateOpen()) << "no flight";
    EXPECT_EQ(level()->SameCount, 2);
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md2.stxt")->text(), "2");
    EXPECT_TRUE(level()->taken(2, 2));
    EXPECT_EQ(panel(), (std::vector<int>{2}));
}

TEST_F(Inventory, ASecondLookShowsFromTheNextRoomEntryAndAfterAContinuedGame) {
    startLevel();
    newGame();
    give({7});
    // Setting the flag alone leaves the icon on frame 1; entering a room is what brings it up to
    // date.
    setFlags({13});
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md7.hit1")->currentFrame(), 1);
    goRight();
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md7.hit1")->currentFrame(), 2);
    EXPECT_EQ(clip("called.md7.hit1")->currentFrame(), 2) << "the drag copy too";
    tap("HOME_BTN");
    tap("HomeMc.hmeYesBtn");
    restart();
    continueGame();
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md7.hit1")->currentFrame(), 2);
}

}  // namespace
}  // namespace km::test
