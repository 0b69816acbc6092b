// Level 2's rules that a walkthrough does not show: the items only looked at, the hatch behind the perch
// stand, puzzles before their clues, drops at the wrong moment, the close-ups that close themselves or
// replay, the tile box starting over, and a game saved after the door opened.
#include "tests/level2/level2_test.hpp"

namespace km::test {
namespace {

using namespace level2;

using Level2Core = Level2Test;
using Unready = LevelPlayer::Unready;

// [SECTION] the items only looked at

// The feather card, the mews map and the ledger open the window on their frames and never start a drag;
// the card and the map stay in the panel once seen, until the puzzles they are the clues of are solved.
TEST_F(Level2Core, InspectedItemsOpenTheWindowAndNeverDrag) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({FeatherCard, MewsMap, Ledger});
    for (auto [item, frame] :
         std::initializer_list<std::pair<int, int>>{{FeatherCard, 1}, {MewsMap, 2}, {Ledger, 3}})
        expectOnlyLookedAt(item, frame);
    EXPECT_EQ(flagOf(FeatherCardSeen), 1);
    EXPECT_EQ(flagOf(MewsMapSeen), 1);
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md22.hit1")->currentFrame(), 2) << "the map shows unfolded";

    goToRoom(2);
    openByTrigger(15);
    pressButtons(15, {1, 2, 3});
    untilLabel(closeUp(15), "a4");
    EXPECT_FALSE(inPanel(FeatherCard));
    EXPECT_TRUE(inPanel(MewsMap));
    down();
    goToRoom(4);
    openByTrigger(33);
    pressButtons(33, {1, 2, 3, 4, 5});
    untilLabel(closeUp(33), "a4");
    EXPECT_FALSE(inPanel(MewsMap));
}

// Taking the loose page out of the opened ledger takes the ledger out of the panel at once, while the window
// still shows it.
TEST_F(Level2Core, TakingThePageLetsTheLedgerGoAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({Ledger});
    inspect(Ledger);
    ASSERT_EQ(label(windowFrame(3)), "a1");
    tap(windowFrame(3) + ".clickmc");
    untilLabel(windowFrame(3), "a3");
    EXPECT_EQ(flagOf(LedgerOpened), 1);
    EXPECT_EQ(clip("PAN_MC.CONT_MC.md12.hit1")->currentFrame(), 2) << "the ledger shows open";
    pickUp(LedgerPage, windowFrame(3));
    EXPECT_FALSE(inPanel(Ledger));
    EXPECT_EQ(engine()->windowFrame(), 3);
    wait(600);
    EXPECT_TRUE(inPanel(LedgerPage));
}

// [SECTION] the hatch behind the perch stand

// Before the peg is on the perch stand the hatch stands in the room but does not open; the peg dropped on the
// stand with nothing open makes it open at once, without leaving the room.
TEST_F(Level2Core, TheHatchOpensOnlyOnceThePerchStandHasItsPeg) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    EXPECT_EQ(label(roomView(8)), "a1");
    tap(zoom(8));
    EXPECT_EQ(engine()->GME_TOPCOUNT, 0);
    EXPECT_EQ(label(zoom(8)), "a1");

    give({PerchPeg});
    dropOn(PerchPeg, "Clip1.m34");
    EXPECT_EQ(flagOf(PerchStandFitted), 1);
    untilLabel("Clip1.m34", "a3");
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(label(roomView(8)), "a2");
    openZoom(8);
    EXPECT_EQ(label(zoom(8)), "a2");
    EXPECT_EQ(flagOf(HatchOpened), 1);
}

// A game saved with the peg on the stand arms the hatch on the first entry of room 1, and one left with the
// hatch open comes back to it open.
TEST_F(Level2Core, AContinuedGameWithThePegArmsTheHatchAtOnce) {
    ASSERT_NO_FATAL_FAILURE(continueWith({PerchStandFitted}));
    EXPECT_EQ(label("Clip1.m34"), "a3");
    EXPECT_EQ(label(roomView(8)), "a2");
    openZoom(8);
    EXPECT_EQ(label(zoom(8)), "a2");

    // Left with zoom shot 8 open, the game comes back to it open; closed, it shows the view of the flag.
    ASSERT_NO_FATAL_FAILURE(saveAndContinue());
    EXPECT_EQ(engine()->GME_TOPCOUNT, 8);
    EXPECT_EQ(label("Clip1.m34"), "a3");
    down();
    EXPECT_EQ(label(roomView(8)), "a2");
}

// The peg is taken only by the stand in the room: dropped while a zoom shot is open it comes back.
TEST_F(Level2Core, ThePegIsRefusedWhileAZoomShotIsOpen) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({PerchPeg});
    Point stand = centreOf(*clip("Clip1.m34.hitMc"));
    openZoom(2);
    drag(PerchPeg, stand);
    EXPECT_EQ(flagOf(PerchStandFitted), 0);
    expectBackInPanel(PerchPeg);
}

// [SECTION] puzzles before their clues

// With its precondition unset a puzzle takes the right input and stays unsolved: the dials turn and the
// buttons glow, but nothing opens.
class Level2Unready : public Level2Core, public ::testing::WithParamInterface<LevelPlayer::Unready> {};

TEST_P(Level2Unready, TheRightInputSolvesNothing) {
    expectUnsolvedByTheRightInput(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Puzzles, Level2Unready,
    ::testing::Values(
        Unready{"Dials", 1, 5, true, {1, 1, 1, 1, 1, 2, 2}, DialsSet, {}},
        Unready{"BellBoard", 2, 15, true, {1, 2, 3}, BellBoardSolved, {}},
        Unready{"YardBoxWithOneClue", 2, 14, true, {1, 2, 3}, YardBoxSolved, {NoticeBoardPinned}},
        Unready{"LoftDrumInView", 3, 17, false, {1, 2, 3}, LoftDrumSolved, {}},
        Unready{"BellChimeFlashing", 3, 19, false, {1, 1, 1, 1, 1, 1, 2, 2, 2}, BellChimeSolved, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// [SECTION] drops at the wrong moment

// The door key before the lock is solved and the crank before the tile box was opened into its socket are
// not taken: the close-up is not where their records need it.
TEST_F(Level2Core, TheKeyBeforeTheLockAndTheCrankBeforeTheSocketComeBack) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({DoorKey, Crank});
    goToRoom(3);
    openByTrigger(23);
    drag(DoorKey, centreOf(*clip(closeUp(23))));
    EXPECT_EQ(flagOf(DoorKeyTurned), 0);
    expectBackInPanel(DoorKey);
    down();
    down();
    goToRoom(4);
    openZoom(32);
    ASSERT_EQ(label(closeUp(32)), "a1");
    drag(Crank, centreOf(*clip(closeUp(32))));
    EXPECT_EQ(flagOf(TileBoxCranked), 0);
    expectBackInPanel(Crank);
}

// [SECTION] close-ups that close themselves, or replay

// Opening the store's shelf sets its clue every time, even before the yard's box has been seen.
TEST_F(Level2Core, TheShelfSetsItsClueOnEveryOpening) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    goToRoom(4);
    for (int round = 0; round < 2; ++round) {
        engine()->HIT_ID_ARR[StoreShelfSeen] = 0;
        openZoom(29);
        EXPECT_EQ(flagOf(StoreShelfSeen), 1) << "opening " << round + 1;
        down();
    }
}

// The bobbin in the trough: the close-up closes itself 200 ms after it shows the trough full, the crank lies
// in the room, and the trough never opens again.
TEST_F(Level2Core, TheTroughClosesItselfAndNeverOpensAgain) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({Bobbin});
    goToRoom(2);
    openZoom(10);
    dropOn(Bobbin, closeUp(10));
    untilLabel(closeUp(10), "a3");
    EXPECT_FALSE(gateOpen());
    wait(150);
    EXPECT_EQ(engine()->GME_TOPCOUNT, 10);
    wait(100);
    EXPECT_EQ(engine()->GME_TOPCOUNT, 0);
    EXPECT_EQ(flagOf(TroughClosedOnce), 1);
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(label(roomView(10)), "a2");
    take(Crank, roomView(10));
    EXPECT_TRUE(inPanel(Crank));
    tap(zoom(10));
    EXPECT_EQ(engine()->GME_TOPCOUNT, 0);
}

// The bell frame's switch can be pressed again and again; each press replays its ringing and comes back.
TEST_F(Level2Core, TheBellFrameSwitchReplays) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    setFlags({BellFrameHung});
    goToRoom(3);
    openZoom(20);
    ASSERT_EQ(label(closeUp(20)), "a3");
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        engine()->HIT_ID_ARR[BellFrameRung] = 0;
        trigger(20);
        untilLabel(closeUp(20), "a4");
        EXPECT_FALSE(gateOpen());
        EXPECT_EQ(flagOf(BellFrameRung), 1);
        untilLabel(closeUp(20), "a3");
        EXPECT_TRUE(gateOpen());
        EXPECT_TRUE(clip(closeUp(20) + ".clickmc")->handCursor());
    }
}

// The tile box's tiles start again from their first faces each time the box is opened to them unsolved.
TEST_F(Level2Core, TheTileBoxStartsOverOnEveryArrival) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    setFlags({TileBoxCranked});
    goToRoom(4);
    const int start[] = {4, 2, 6, 3, 1, 5};
    auto faces = [&] {
        std::vector<int> f;
        for (int t = 1; t <= 6; ++t)
            f.push_back(clip(closeUp(32) + ".m" + std::to_string(t))->currentFrame());
        return f;
    };
    openByTrigger(32, "a4");
    EXPECT_EQ(faces(), std::vector<int>(std::begin(start), std::end(start)));
    tap(closeUp(32) + ".m3");
    tap(closeUp(32) + ".m5");
    wait(600);
    EXPECT_NE(faces(), std::vector<int>(std::begin(start), std::end(start)));
    down();  // back out of the nested view
    ASSERT_EQ(label(closeUp(32)), "a1");
    trigger(32);
    untilLabel(closeUp(32), "a4");
    EXPECT_EQ(faces(), std::vector<int>(std::begin(start), std::end(start)));
}

// [SECTION] a game saved around the door

// The door had opened (the game was saved in the loft, where the door is): continuing goes straight to the
// final page.
TEST_F(Level2Core, AGameSavedAfterTheDoorOpenedContinuesToTheFinalPage) {
    ASSERT_NO_FATAL_FAILURE(continueWith({DoorKeyTurned, DoorShotClosedOnce, DoorOpened}, 3));
    until(
        [&] {
            if (app->ads.fullScreenUp()) app->ads.closeAd();
            return lclip()->currentLabel() == "FinalPage";
        },
        "the final page");
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(slot().size(), 0);
}

}  // namespace
}  // namespace km::test
