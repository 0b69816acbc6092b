// Room 1, the study: the terrarium that closes itself and lets the snake out, the basket the snake frees,
// the cuckoo automaton's timed press, the button panel's replay and the door lock that ends the level.
#include <string>

#include "tests/level1/level1_test.hpp"

namespace km::test {
namespace {

using namespace level1;

class Study : public Level1Test {
protected:
    void tapIn(int zoomShot, const std::string& child) { tap(closeUp(zoomShot) + "." + child); }
    void tapTimes(int zoomShot, const std::string& child, int times) {
        for (int i = 0; i < times; ++i) tapIn(zoomShot, child);
    }
    bool armed(int zoomShot) { return clip(zoom(zoomShot))->handCursor(); }
    bool lit(const std::string& path) { return !clip(path)->filters().empty(); }
    // Leaves room 1 and comes back, so its scripts run as on any entry.
    void reenter() {
        goRight();
        goLeft();
    }
    void untilSnakeAt(const std::string& l) { untilLabel(roomView(1) + ".snake", l); }
    // Drags item i onto the drop area of zoom shot n's close-up, pressing its icon at the picture's origin
    // (the crank's thin picture leaves the middle of its box empty).
    void dropOnCloseUp(int item, int n) {
        Point from = level()->icon(item).localToStage({0, 0});
        Point to = centreOf(*clip(closeUp(n) + ".hitMc"));
        stage().pointerDown(from);
        stage().pointerMove(to);
        frames(12);
        stage().pointerUp(to);
    }
};

// [SECTION] the props that take an item

// Each takes its item at its drop area: the item leaves the panel and the prop plays to its done label.
TEST_F(Study, PropsTakeTheirItemsAtTheirDropAreas) {
    struct Case {
        int item, zoomShot, flag;
    };
    for (const Case& c : {Case{BrassKey, 3, CabinetUnlocked}, Case{OilCan, 5, StrongboxOiled},
                          Case{CrankHandle, 7, MusicBoxWound}, Case{CogWheel, 10, ClockCogFitted}}) {
        SCOPED_TRACE("zoom shot " + std::to_string(c.zoomShot));
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        give({c.item});
        openZoom(c.zoomShot);
        dropOnCloseUp(c.item, c.zoomShot);
        EXPECT_EQ(flagOf(c.flag), 1);
        EXPECT_FALSE(inPanel(c.item));
        EXPECT_FALSE(gateOpen());
        untilLabel(closeUp(c.zoomShot), "a3");
        EXPECT_TRUE(gateOpen());
        app.reset();
    }
}

// [SECTION] 1 the terrarium and the snake

TEST_F(Study, TerrariumClosesItselfAfterItsDialsAndTheSnakeFreesTheBasket) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    setFlags({CandleLit});  // the candlestick has shown 5 1 4 2
    openZoom(1);
    tapIn(1, "clickmc");
    EXPECT_EQ(label(closeUp(1)), "a2");

    // The down arrow leaves the drums for the terrarium, and the lock opens them again.
    down();
    EXPECT_EQ(label(closeUp(1)), "a1");
    EXPECT_EQ(level()->GME_TOPCOUNT, 1);
    tapIn(1, "clickmc");

    // A drum on 5 turns on to 1: its sixth frame is never shown.
    tapTimes(1, "c1", 5);
    EXPECT_EQ(clip(closeUp(1) + ".c1")->currentFrame(), 1);
    tapTimes(1, "c1", 4);
    tapTimes(1, "c3", 3);
    tapTimes(1, "c4", 1);
    EXPECT_FALSE(gateOpen());
    untilLabel(closeUp(1), "a4");
    EXPECT_EQ(flagOf(TerrariumUnlocked), 1);
    EXPECT_EQ(level()->DOWN_CLIP, nullptr);

    // 120 ms to see the lid up, then the zoom shot closes by itself.
    wait(100);
    EXPECT_EQ(level()->GME_TOPCOUNT, 1);
    wait(25);
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    EXPECT_EQ(flagOf(TerrariumClosedOnce), 1);
    stage().runOneFrame();

    // The snake slides to the basket with the input off; then the basket reacts and shows its sign.
    EXPECT_EQ(label(roomView(1)), "a2");
    EXPECT_EQ(label(roomView(1) + ".snake"), "a2");
    EXPECT_EQ(flagOf(SnakeMoved), 1);
    EXPECT_FALSE(gateOpen());
    EXPECT_FALSE(armed(8));
    untilSnakeAt("a3");
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(flagOf(BasketAvailable), 1);
    EXPECT_TRUE(armed(8));
    EXPECT_TRUE(visible(roomView(8) + ".sas"));

    // The terrarium is done: it never opens again, and the snake stays in the basket.
    EXPECT_FALSE(armed(1));
    tap(zoom(1));
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    reenter();
    EXPECT_EQ(label(roomView(1) + ".snake"), "a3");
    EXPECT_TRUE(visible(roomView(8) + ".sas"));
}

TEST_F(Study, TerrariumDrumsDoNotOpenBeforeTheCandleShowsTheCode) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    openZoom(1);
    tapIn(1, "clickmc");
    tapTimes(1, "c1", 4);
    tapTimes(1, "c3", 3);
    tapTimes(1, "c4", 1);
    wait(500);
    EXPECT_EQ(label(closeUp(1)), "a2");
    EXPECT_EQ(flagOf(TerrariumUnlocked), 0);
    EXPECT_TRUE(gateOpen());
}

// [SECTION] 8 the wicker basket

TEST_F(Study, BasketIsInertUntilTheSnakeThenOpensOnceAndIsDoneWithTheKnocks) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    EXPECT_FALSE(armed(8));
    tap(zoom(8));
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    EXPECT_FALSE(visible(roomView(8) + ".sas"));

    // The terrarium has closed itself: on the next entry the snake goes.
    setFlags({CandleLit, TerrariumUnlocked, TerrariumClosedOnce});
    reenter();
    untilSnakeAt("a3");
    ASSERT_TRUE(armed(8));

    // The first opening lifts the lid on the four knocks, with the input off while it turns over.
    openZoom(8);
    EXPECT_EQ(flagOf(BasketOpened), 1);
    EXPECT_FALSE(gateOpen());
    untilLabel(closeUp(8), "a3");
    EXPECT_TRUE(gateOpen());
    down();
    stage().runOneFrame();
    EXPECT_EQ(label(roomView(8)), "a2");

    // Until the knock panel is solved it opens again, on the knocks at once.
    ASSERT_TRUE(armed(8));
    openZoom(8);
    EXPECT_EQ(label(closeUp(8)), "a3");
    EXPECT_TRUE(gateOpen());
    setFlags({KnockPanelSolved});
    down();
    stage().runOneFrame();
    EXPECT_FALSE(armed(8));
    EXPECT_EQ(level()->COMPLETE_ARR[8], 1);
}

// [SECTION] 9 the cuckoo automaton

// The press counts only while the bird is out ("a3") and once the knock panel has been solved.
TEST_F(Study, AutomatonPressCountsOnlyWhileTheBirdIsOutAfterTheKnocks) {
    struct Case {
        const char* what;
        bool knocked;
        const char* at;
        bool solves;
    };
    for (const Case& c : {Case{"before the knocks, the bird out", false, "a3", false},
                          Case{"after the knocks, the bird in", true, "a4", false},
                          Case{"after the knocks, the bird out", true, "a3", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        if (c.knocked) setFlags({KnockPanelSolved});
        openZoom(9);
        untilLabel(closeUp(9), c.at);
        std::string button = closeUp(9) + ".c1";
        ASSERT_TRUE(clip(button)->handCursor());
        tap(button);
        EXPECT_TRUE(lit(button));
        EXPECT_FALSE(gateOpen());
        EXPECT_EQ(flagOf(AutomatonSolved), c.solves ? 1 : 0);
        if (c.solves) {
            EXPECT_FALSE(clip(button)->handCursor());
            untilLabel(closeUp(9), "a6");
            EXPECT_TRUE(gateOpen());
            EXPECT_TRUE(clip(closeUp(9) + ".obj11_0")->handCursor());  // the lens is offered
            wait(500);
            EXPECT_FALSE(lit(button));
            EXPECT_EQ(label(closeUp(9)), "a6");
        } else {
            // 300 ms of red, and the round goes on: the bird goes in and comes out again.
            wait(300);
            EXPECT_TRUE(gateOpen());
            EXPECT_FALSE(lit(button));
            untilLabel(closeUp(9), "a4");
            untilLabel(closeUp(9), "a3");
            EXPECT_TRUE(clip(button)->handCursor());
        }
        app.reset();
    }
}

// [SECTION] 11 the brass button panel

TEST_F(Study, ButtonPanelReplaysItsLampsOnEveryOpeningOnceSolved) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({Note});
    openZoom(11);
    tapIn(11, "clickmc");
    EXPECT_EQ(flagOf(ButtonPanelUncovered), 1);
    EXPECT_EQ(label(closeUp(11)), "a2");

    // Before the note has been read, even the code's first button is wrong.
    tapIn(11, "c5");
    EXPECT_FALSE(gateOpen());
    wait(300);

    setFlags({NoteRead});
    for (const char* b : {"c5", "c1", "c6", "c7", "c8"}) tapIn(11, b);
    EXPECT_EQ(flagOf(ButtonPanelSolved), 1);
    EXPECT_FALSE(inPanel(Note));
    EXPECT_FALSE(gateOpen());
    untilLabel(closeUp(11), "a6");
    EXPECT_TRUE(gateOpen());
    down();
    stage().runOneFrame();
    EXPECT_EQ(label(roomView(11)), "a3");

    // Opened again (the crate is not solved yet), it plays its lamps from "a4" to "a6".
    ASSERT_TRUE(armed(11));
    openZoom(11);
    EXPECT_EQ(label(closeUp(11)), "a4");
    EXPECT_TRUE(clip(closeUp(11))->playing());
    untilLabel(closeUp(11), "a5");
    EXPECT_FALSE(gateOpen());
    untilLabel(closeUp(11), "a6");
    EXPECT_TRUE(gateOpen());
    EXPECT_FALSE(clip(closeUp(11))->playing());
}

// [SECTION] 4 the exit door

// Tile swaps that take the start faces 1 2 3 4 5 6 to the card's order 2 6 5 3 4 1.
constexpr std::pair<int, int> kDoorSwaps[] = {{1, 2}, {2, 3}, {2, 5}, {3, 6}, {2, 3}, {4, 5}};

TEST_F(Study, DoorLockClosesItselfAndTheDoorOpensOnTheLevelEnd) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    setFlags({CardRevealed});
    give({PictureCard});
    openZoom(4);
    tapIn(4, "clickmc");
    ASSERT_EQ(label(closeUp(4)), "a2");
    for (auto [a, b] : kDoorSwaps) {
        tapIn(4, "m" + std::to_string(a));
        tapIn(4, "m" + std::to_string(b));
        until([&] { return gateOpen() || flagOf(DoorLockSolved); }, "the swap's end");
    }
    EXPECT_EQ(flagOf(DoorLockSolved), 1);
    EXPECT_FALSE(inPanel(PictureCard));
    untilLabel(closeUp(4), "a4");
    wait(100);
    EXPECT_EQ(level()->GME_TOPCOUNT, 4);
    wait(25);
    EXPECT_EQ(level()->GME_TOPCOUNT, 0);
    EXPECT_EQ(flagOf(DoorShotClosedOnce), 1);
    stage().runOneFrame();

    // The door in the room view opens at once and the level ends.
    EXPECT_EQ(label(roomView(4)), "a2");
    EXPECT_EQ(flagOf(DoorOpened), 1);
    EXPECT_FALSE(gateOpen());
    untilLabel(roomView(4) + ".door", "a3");
    until(
        [&] {
            if (app->ads.fullScreenUp()) app->ads.closeAd();
            return lclip()->currentLabel() == "FinalPage";
        },
        "the final page");
}

}  // namespace
}  // namespace km::test
