// Level 1 as a whole: the items free from the start, the inspection window's four frames, and games saved
// around the exit door.
#include <set>

#include "tests/level1/level1_test.hpp"

namespace km::test {
namespace {

using namespace level1;

class Level1Core : public Level1Test {
protected:
    // The shell's end-of-level ad clip on its break.
    bool adBreakShowing() const {
        ClipPtr ad = app->shell.GAME_MC->child("nMc");
        return ad && ad->currentLabel() == "a2";
    }
    std::set<int> flagsSet() const {
        std::set<int> s;
        for (int j = 1; j <= 48; ++j)
            if (level()->flag(j)) s.insert(j);
        return s;
    }
    // Opens zoom shot n, taps its trigger and lets the animation run to `rest`.
    void openByTrigger(int n, const std::string& rest) {
        openZoom(n);
        tap(closeUp(n) + ".clickmc");
        untilLabel(closeUp(n), rest);
    }
    void turnDial(int n, int dial) {
        tap(closeUp(n) + ".c" + std::to_string(dial));
        wait(200);
    }
};

// Five items need nothing but taps: the crowbar in the library, the diary key on the shelf, the puzzle box
// in the drawer, the note behind the cupboard's switches and the red glass inside the puzzle box. Taking
// them sets only the flags of the acts themselves.
TEST_F(Level1Core, FiveItemsAreFreeFromTheStart) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    openByTrigger(2, "a3");
    take(PuzzleBox, closeUp(2));
    down();
    openByTrigger(6, "a3");
    for (int d = 1; d <= 4; ++d) turnDial(6, d);
    untilLabel(closeUp(6), "a5");
    take(Note, closeUp(6));
    down();

    goToRoom(2);
    openZoom(13);
    take(DiaryKey, closeUp(13));
    down();

    goToRoom(3);
    take(Crowbar, "Clip3");

    inspect(PuzzleBox);
    ASSERT_EQ(level()->windowFrame(), 3);
    take(RedGlass, windowFrame(3));

    for (int i : {Note, Crowbar, DiaryKey, RedGlass}) EXPECT_TRUE(inPanel(i)) << i;
    EXPECT_FALSE(inPanel(PuzzleBox));
    EXPECT_EQ(flagsSet(), (std::set<int>{CupboardOpened, CupboardSwitchesSet, DrawerOpened}));
}

// The red glass taken from the open puzzle box lets the box go at once; the window still shows the box.
TEST_F(Level1Core, TakingTheRedGlassRemovesThePuzzleBoxAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({Note, PuzzleBox});
    inspect(PuzzleBox);
    ASSERT_EQ(level()->windowFrame(), 3);
    pickUp(RedGlass, windowFrame(3));
    EXPECT_FALSE(inPanel(PuzzleBox));
    EXPECT_EQ(level()->windowFrame(), 3);
    wait(1000);  // the glass's flight to the panel
    EXPECT_EQ(panel(), (std::vector<int>{RedGlass, Note}));
    EXPECT_EQ(slotOf(RedGlass), 0);
    Clip& box = level()->icon(PuzzleBox);
    EXPECT_EQ(box.x(), box.prop("dx"));
    EXPECT_EQ(box.y(), box.prop("dy"));
    EXPECT_FALSE(visible(windowFrame(3) + ".obj21_0"));
}

// Reading the note is its clue, every time, and nothing else.
TEST_F(Level1Core, ReadingTheNoteIsTheClueForTheButtonPanel) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({Note});
    inspect(Note);
    EXPECT_EQ(level()->windowFrame(), 1);
    EXPECT_EQ(flagsSet(), std::set<int>{NoteRead});
    level()->HIT_ID_ARR[NoteRead] = 0;
    tap("CloseBtn");
    inspect(Note);
    EXPECT_EQ(flagsSet(), std::set<int>{NoteRead});
    EXPECT_TRUE(inPanel(Note));
}

// The diary and the picture card each take one item in the window: the drop opens them, uses the item up,
// and a second look shows them open at once.
TEST_F(Level1Core, DiaryKeyAndRedGlassWorkInTheWindow) {
    struct Case {
        int shown, frame, dropped, flag;
    };
    for (Case c : {Case{Diary, 2, DiaryKey, DiaryOpened}, Case{PictureCard, 4, RedGlass, CardRevealed}}) {
        SCOPED_TRACE(c.frame);
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        give({c.shown, c.dropped});
        inspect(c.shown);
        ASSERT_EQ(level()->windowFrame(), c.frame);
        EXPECT_EQ(label(windowFrame(c.frame)), "a1");
        dropOn(c.dropped, windowFrame(c.frame));
        EXPECT_EQ(flagOf(c.flag), 1);
        EXPECT_FALSE(gateOpen());
        untilLabel(windowFrame(c.frame), "a3");
        EXPECT_TRUE(gateOpen());
        EXPECT_FALSE(inPanel(c.dropped));
        EXPECT_TRUE(inPanel(c.shown));

        tap("CloseBtn");
        EXPECT_EQ(level()->windowFrame(), 0);
        inspect(c.shown);
        EXPECT_EQ(label(windowFrame(c.frame)), "a3");
        app.reset();
    }
}

// A drop on a window frame needs the window open on that frame, at "a1".
TEST_F(Level1Core, TheDiaryKeyDroppedWithTheWindowShutDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(startNewGame());
    give({Diary, DiaryKey});
    drag(DiaryKey, {335, 250});
    EXPECT_EQ(flagOf(DiaryOpened), 0);
    EXPECT_TRUE(inPanel(DiaryKey));
    inspect(Diary);
    EXPECT_EQ(label(windowFrame(2)), "a1");
}

// [SECTION] games saved around the exit door

using SavedDoor = Level1Core;

// The door had opened: continuing goes straight to the final page, with no ad break.
TEST_F(SavedDoor, AfterTheDoorOpenedContinueShowsTheFinalPageAtOnce) {
    ASSERT_NO_FATAL_FAILURE(continueWith({DoorLockSolved, DoorShotClosedOnce, DoorOpened}));
    int adsBefore = app->ads.shownCount("interstitial");
    EXPECT_EQ(lclip()->currentLabel(), "FinalPage");
    EXPECT_FALSE(adBreakShowing());
    EXPECT_TRUE(gateOpen());
    wait(3000);
    EXPECT_EQ(app->ads.shownCount("interstitial"), adsBefore);
    EXPECT_EQ(lclip()->currentLabel(), "FinalPage");
    EXPECT_EQ(slot().size(), 0);
}

// The lock was solved and its zoom shot had closed, but the door had not opened yet: the door opens and the
// level ends through the ad break.
TEST_F(SavedDoor, BeforeTheDoorOpenedContinueRunsTheLevelEnd) {
    ASSERT_NO_FATAL_FAILURE(continueWith({DoorLockSolved, DoorShotClosedOnce}));
    int adsBefore = app->ads.shownCount("interstitial");
    EXPECT_EQ(flagOf(DoorOpened), 1);
    EXPECT_FALSE(gateOpen());
    EXPECT_FALSE(visible("RightBtn"));
    EXPECT_FALSE(visible("LeftBtn"));
    bool adBreak = false;
    until(
        [&] {
            adBreak = adBreak || adBreakShowing();
            if (app->ads.fullScreenUp()) app->ads.closeAd();
            return lclip()->currentLabel() == "FinalPage";
        },
        "the final page");
    EXPECT_TRUE(adBreak);
    EXPECT_TRUE(gateOpen());
    EXPECT_EQ(app->ads.shownCount("interstitial"), adsBefore + 1);
}

}  // namespace
}  // namespace km::test
