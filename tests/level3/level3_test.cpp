// Level 3's rules that a walkthrough does not show: zoom shot 8 behind the great bell, the clapper dropped
// at the wrong moment, the two items only looked at, zoom shots offered again until their puzzles are solved,
// puzzles before their clues, the sun-knob socket, the crank that turns again and again, the way out of a
// nested view, and the last key ending the level by itself.
#include "tests/level3/level3_test.hpp"

namespace km::test {
namespace {

using namespace level3;
using Level3Core = Level3Test;
using Unready = LevelPlayer::Unready;

// [SECTION] zoom shot 8 behind the great bell

// Before the clapper is in the bell zoom shot 8 stands in the guard room but does not open; the clapper
// dropped on the bell with nothing open makes it open at once, and the bell shows its end.
TEST_F(Level3Core, ZoomShot8OpensOnlyOnceTheBellHasItsClapper) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    EXPECT_EQ(label(roomView(8)), "a1");
    tap(zoom(8));
    EXPECT_EQ(engine()->GME_TOPCOUNT, 0);

    give({Clapper});
    dropOn(Clapper, "Clip1.m36");
    EXPECT_EQ(flagOf(ClapperHung), 1);
    untilLabel("Clip1.m36", "a3");
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(label(roomView(8)), "a2");
    EXPECT_FALSE(inPanel(Clapper));
    openZoom(8);
    EXPECT_EQ(label(zoom(8)), "a2");
}

// A game saved with the clapper in shows the bell at its end and opens zoom shot 8 on the first entry, and
// one left with zoom shot 8 open comes back to it open.
TEST_F(Level3Core, AContinuedGameWithTheClapperOpensZoomShot8AtOnce) {
    ASSERT_NO_FATAL_FAILURE(continueWith({ClapperHung}));
    EXPECT_EQ(label("Clip1.m36"), "a3");
    EXPECT_EQ(label(roomView(8)), "a2");
    openZoom(8);
    EXPECT_EQ(label(zoom(8)), "a2");

    // Left with zoom shot 8 open, the game comes back to it open; closed, it shows the view of the flag.
    ASSERT_NO_FATAL_FAILURE(saveAndContinue());
    EXPECT_EQ(engine()->GME_TOPCOUNT, 8);
    EXPECT_EQ(label("Clip1.m36"), "a3");
    down();
    EXPECT_EQ(label(roomView(8)), "a2");
}

// The clapper is taken only by the bell's drop area with nothing open.
TEST_F(Level3Core, TheClapperIsRefusedOffTheBellOrWithAZoomShotOpen) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({Clapper});
    Point bell = centreOf(*clip("Clip1.m36.hitMc"));
    drag(Clapper, {bell.x, 60});  // above the bell, on the wall
    EXPECT_EQ(flagOf(ClapperHung), 0);
    expectBackInPanel(Clapper);
    openZoom(2);
    drag(Clapper, bell);
    EXPECT_EQ(flagOf(ClapperHung), 0);
    expectBackInPanel(Clapper);
}

// [SECTION] the items only looked at

// The watch and the sketch card open the window and never start a drag. Showing the card is its clue even
// if the window is shut at once; the watch's clue needs the click that opens it, and its open look is kept
// by a continued game.
TEST_F(Level3Core, TheWatchAndTheCardAreOnlyLookedAt) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({PocketWatch, SketchCard});
    for (auto [item, frame] : std::initializer_list<std::pair<int, int>>{{PocketWatch, 1}, {SketchCard, 2}})
        expectOnlyLookedAt(item, frame);
    EXPECT_EQ(flagOf(SketchCardSeen), 1);
    EXPECT_EQ(flagOf(WatchOpened), 0);

    inspect(PocketWatch);
    tap(windowFrame(1) + ".clickmc");
    untilLabel(windowFrame(1), "a2");
    EXPECT_EQ(flagOf(WatchOpened), 1);
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md14.hit1")->currentFrame(), 2);
    tap("CloseBtn");
    stage().dispatch("save", [&] { level()->SAVE_FUN(); });
    ASSERT_NO_FATAL_FAILURE(restart());
    continueGame();
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md14.hit1")->currentFrame(), 2);
    inspect(PocketWatch);
    EXPECT_EQ(label(windowFrame(1)), "a2");
}

// [SECTION] zoom shots offered again until their puzzles are solved

// A zoom shot that hands out nothing is offered on every entry of its room until the flag that finishes
// it; zoom shots 7 and 31 are both finished by the chart room's last dials.
struct Clue {
    int zoom, room;
    std::vector<int> before;  // flags that do not finish it yet
    int finishing;
};

TEST_F(Level3Core, ClueShotsAreOfferedUntilTheirPuzzleIsSolved) {
    const Clue clues[] = {{2, 1, {MirrorHung}, SunKnobFreed},
                          {4, 1, {BeaconLit}, WeightFreed},
                          {5, 1, {CandleLit}, IronKeyFreed},
                          {7, 1, {WallChartSeen}, MirrorFreed},
                          {8, 1, {ClapperHung, BellMouthSeen}, HammerFreed},
                          {19, 3, {PrismSet}, CandleFreed},
                          {20, 3, {CrankFitted, CrankTurned}, LensFreed},
                          {23, 3, {SlideInLantern}, SketchCardFreed},
                          {28, 4, {ShutterOpened}, ClockKeyFreed},
                          {31, 4, {EyepieceFitted}, MirrorFreed}};
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    auto offered = [&](const Clue& c) {
        goToRoom(c.room == 1 ? 2 : 1);
        goToRoom(c.room);
        return clip(zoom(c.zoom))->handCursor();
    };
    for (const Clue& c : clues) {
        SCOPED_TRACE("zoom shot " + std::to_string(c.zoom));
        for (int j : c.before) engine()->setFlag(j);
        EXPECT_TRUE(offered(c));
        EXPECT_EQ(num(engine()->COMPLETE_ARR, size_t(c.zoom)), 0);
        engine()->setFlag(c.finishing);
        EXPECT_FALSE(offered(c));
        EXPECT_EQ(num(engine()->COMPLETE_ARR, size_t(c.zoom)), 1);
        // The next case starts from none of these (7 and 31 share their finishing flag).
        for (int j : c.before) engine()->HIT_ID_ARR[size_t(j)] = 0;
        engine()->HIT_ID_ARR[size_t(c.finishing)] = 0;
    }
}

// Opening zoom shots 7 and 8 sets their clues every time.
TEST_F(Level3Core, OpeningTheLooksSetsTheirCluesEveryTime) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    setFlags({ClapperHung});
    goToRoom(2);
    goToRoom(1);
    for (auto [zoomShot, clue] : {std::pair{7, WallChartSeen}, std::pair{8, BellMouthSeen}}) {
        for (int round = 1; round <= 2; ++round) {
            engine()->HIT_ID_ARR[size_t(clue)] = 0;
            openZoom(zoomShot);
            EXPECT_EQ(flagOf(clue), 1) << "zoom shot " << zoomShot << ", opening " << round;
            down();
        }
    }
}

// [SECTION] puzzles before their clues

// With a precondition unset a puzzle is operated but never solved, even by the right input.
class Level3Unready : public Level3Core, public ::testing::WithParamInterface<LevelPlayer::Unready> {};

TEST_P(Level3Unready, TheRightInputSolvesNothing) {
    expectUnsolvedByTheRightInput(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Puzzles, Level3Unready,
    ::testing::Values(Unready{"Cabinet", 2, 9, true, {1, 2, 3}, ClockKeyFreed, {}},
                      Unready{"ChartDials", 2, 13, true, {1, 1, 1, 1, 2, 3, 3, 3}, CandleFreed, {}},
                      Unready{"DialsWithOneClue",
                              2,
                              16,
                              true,
                              {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3},
                              MirrorFreed,
                              {EyepieceFitted}},
                      Unready{"TwoButtonsInView", 2, 15, false, {1, 2, 1}, LensFreed, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The tiles of zoom shot 22 move before the sketch card has been seen, but setting them solves nothing.
TEST_F(Level3Core, TheTilesBeforeTheCardSolveNothing) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    goToRoom(3);
    openByTrigger(22);
    for (auto [a, b] : {std::pair{3, 4}, std::pair{2, 3}, std::pair{1, 2}}) {
        tap(closeUp(22) + ".m" + std::to_string(a));
        tap(closeUp(22) + ".m" + std::to_string(b));
        wait(600);
    }
    for (int t = 1; t <= 4; ++t) EXPECT_EQ(clip(closeUp(22) + ".m" + std::to_string(t))->currentFrame(), t);
    wait(1000);
    EXPECT_EQ(flagOf(EyepieceFreed), 0);
    EXPECT_EQ(label(closeUp(22)), "a2");
}

// [SECTION] the sun-knob socket, the crank and the nested views

// Before the sun knob is in, the trigger of zoom shot 21 leads to its socket, and the knob dropped on the
// close-up still at "a1" is refused.
TEST_F(Level3Core, TheSunKnobNeedsTheSocketOpen) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({SunKnob});
    goToRoom(3);
    openZoom(21);
    ASSERT_EQ(label(closeUp(21)), "a1");
    EXPECT_EQ(label(closeUp(21) + ".hit1"), "a1");
    drag(SunKnob, centreOf(*clip(closeUp(21))));
    EXPECT_EQ(flagOf(SunKnobFitted), 0);
    expectBackInPanel(SunKnob);
    trigger(21);
    EXPECT_EQ(label(closeUp(21)), "a2");
    dropOn(SunKnob, closeUp(21));
    EXPECT_EQ(flagOf(SunKnobFitted), 1);
    untilLabel(closeUp(21), "a4");
    EXPECT_TRUE(gateOpen());
}

// The fitted crank turns again and again; each turn plays a4 to a5 and comes back to a3.
TEST_F(Level3Core, TheCrankTurnsAgainAndAgain) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    setFlags({CrankFitted});
    goToRoom(3);
    openZoom(20);
    ASSERT_EQ(label(closeUp(20)), "a3");
    for (int turn = 1; turn <= 2; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        engine()->HIT_ID_ARR[CrankTurned] = 0;
        trigger(20);
        untilLabel(closeUp(20), "a4");
        EXPECT_EQ(flagOf(CrankTurned), 1);
        untilLabel(closeUp(20), "a3");
        EXPECT_TRUE(gateOpen());
    }
}

// In a puzzle's nested view the down arrow first goes back to the close-up's "a1" and then closes the zoom
// shot; once the puzzle is solved one press closes it.
TEST_F(Level3Core, TheDownArrowLeavesANestedViewFirst) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    setFlags({ShutterOpened});
    goToRoom(2);
    openByTrigger(9);
    down();
    EXPECT_EQ(label(closeUp(9)), "a1");
    EXPECT_EQ(engine()->GME_TOPCOUNT, 9);
    down();
    EXPECT_EQ(engine()->GME_TOPCOUNT, 0);

    openByTrigger(9);
    pressButtons(9, {1, 2, 3});
    untilLabel(closeUp(9), "a4");
    down();
    EXPECT_EQ(engine()->GME_TOPCOUNT, 0);
}

// [SECTION] the last key

// The gallery key ends the level with no further input: the close-up closes itself, the door opens and the
// final page follows, with nothing left in the panel.
TEST_F(Level3Core, TheGalleryKeyEndsTheLevelByItself) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({GalleryKey});
    goToRoom(4);
    openZoom(27);
    dropOn(GalleryKey, closeUp(27));
    EXPECT_TRUE(panel().empty());
    // The final page resets the level, so the door's flags are watched on the way there.
    bool closedItself = false, doorOpened = false;
    until(
        [&] {
            closedItself = closedItself || flagOf(DoorShotClosedOnce) == 1;
            doorOpened = doorOpened || flagOf(DoorOpened) == 1;
            if (app->ads.fullScreenUp()) app->ads.closeAd();
            return lclip()->currentLabel() == "FinalPage";
        },
        "the final page");
    EXPECT_TRUE(closedItself);
    EXPECT_TRUE(doorOpened);
    EXPECT_TRUE(gateOpen());
}

}  // namespace
}  // namespace km::test
