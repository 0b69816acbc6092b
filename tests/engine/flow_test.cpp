// Level flow: score and countdown under the play conditions, the heads-up display, the offline notice, the
// level end and the final page, and a controller the shell has dropped.
#include <limits>

#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

// These tests play the level against a clock they advance themselves: wait takes milliseconds, and
// the counts are compared at exact seconds. The helpers bring about the events that interrupt or
// end play: leaving by the home dialog, losing or regaining the network, and sealing the exit
// door. Later checks follow what outlives the level, namely the save slot, the score and the
// shell's flags. Leaving drops the controller, so after that a test must go through the shell
// until the level is entered again.
class Flow : public EngineTest {
public:
    void leaveByHome() {
        tap("HOME_BTN");
        tap("HomeMc.hmeYesBtn");
    }
    // The new state has to be in place before the signal goes out, so that a listener asking the
    // network during the signal finds the new answer.
    void goOffline() {
        network().setOnline(false);
        stage().dispatch("network", [&] { network().changed.emit(); });
    }
    void goOnline() {
        network().setOnline(true);
        stage().dispatch("network", [&] { network().changed.emit(); });
    }
    std::string text(const std::string& path) { return clip(path)->text(); }
    // Opens the exit door as the player does: the stamp seals the door's zoom shot.
    void sealTheDoor() {
        give({6});
        openZoom(2);
        dropOn(6, closeUp(2));
    }
};

// Starting from 2, the countdown reads 1 after one second and 480 after two, so 0 is never shown.
// The waits of 999 and 1 ms pin the next tick to the full second. Three ticks make 21 points.
TEST_F(Flow, ScoreGainsSevenASecondAndTheCountdownStartsOverAt480) {
    startLevel();
    newGame();
    level()->TIMECNT = 2;
    wait(1000);
    EXPECT_EQ(level()->Score, 7);
    EXPECT_EQ(text("Scoretxt"), "7");
    EXPECT_EQ(text("TimeTxt"), "1");
    wait(1000);
    EXPECT_EQ(level()->TIMECNT, 480);
    EXPECT_EQ(text("TimeTxt"), "480");
    wait(999);
    EXPECT_EQ(level()->TIMECNT, 480);
    wait(1);
    EXPECT_EQ(text("TimeTxt"), "479");
    EXPECT_EQ(level()->Score, 21);
}

// The score stops at the largest number it can hold instead of running over.
TEST_F(Flow, ScoreStopsAtItsTop) {
    startLevel();
    newGame();
    // The first tick still fits and leaves 3 to the maximum; the second would overrun by 4 and is
    // cut off there. The third shows that the score stays put.
    level()->Score = std::numeric_limits<int>::max() - 10;
    wait(3000);
    EXPECT_EQ(level()->Score, std::numeric_limits<int>::max());
    EXPECT_EQ(text("Scoretxt"), std::to_string(std::numeric_limits<int>::max()));
}

// What happens to the counts while something is up. `begin` starts it 1500 ms into play.
struct Pause {
    const char* name;
    std::function<void(Flow&)> begin;
    std::function<bool(Flow&)> isUp;  // it did happen
    bool counts;
};

class Pauses : public Flow, public ::testing::WithParamInterface<Pause> {};

// The first 1500 ms hold one tick, worth 7. If the counts go on, 4500 ms hold four, giving a score
// of 28 and a countdown of 476; if they stop, it stays at 7 and 479. isUp is asked after the wait
// because the exit dialog needs 1200 ms to open.
TEST_P(Pauses, StopOrLeaveTheCounts) {
    startLevel();
    newGame();
    wait(1500);
    ASSERT_EQ(level()->Score, 7);
    GetParam().begin(*this);
    wait(3000);
    EXPECT_TRUE(GetParam().isUp(*this));
    int expected = GetParam().counts ? 28 : 7;
    EXPECT_EQ(level()->Score, expected);
    EXPECT_EQ(level()->TIMECNT, 480 - expected / 7);
}

void homeDialog(Flow& t) {
    t.tap("HOME_BTN");
}
void offline(Flow& t) {
    t.goOffline();
}
void deactivated(Flow& t) {
    t.lifecycle().notifyDeactivate();
}
void backKey(Flow& t) {  // the exit dialog opens 1200 ms later
    KeyEvent e{Key::Back};
    t.stage().dispatch("key", [&] { t.lifecycle().keyPressed.emit(e); });
}
void hint(Flow& t) {
    t.tap("HINT_BTN");
}
bool homeUp(Flow& t) {
    return t.dialogUp("HomeMc");
}
bool noticeUp(Flow& t) {
    return t.dialogUp("popUp");
}
bool inBackground(Flow& t) {
    return t.shell().GAME_DEACTIVE;
}
bool exitDialogUp(Flow& t) {
    return t.shell().GAME_MC->at("ext_level").y() == 0;
}
bool walkthroughOpened(Flow& t) {
    return t.browser().opened.size() == 1;
}

// Only the first three stop the counts; the exit dialog and the opened walkthrough let them run
// on.
INSTANTIATE_TEST_SUITE_P(Flow, Pauses,
                         ::testing::Values(Pause{"HomeDialog", homeDialog, homeUp, false},
                                           Pause{"Offline", offline, noticeUp, false},
                                           Pause{"Deactivated", deactivated, inBackground, false},
                                           Pause{"ExitDialog", backKey, exitDialogUp, true},
                                           Pause{"Hint", hint, walkthroughOpened, true}),
                         [](const auto& pause) { return std::string(pause.param.name); });

TEST_F(Flow, HomeDialogNoResumesTheCountsAndTheHintOpensTheWalkthrough) {
    startLevel();
    newGame();
    tap("HOME_BTN");
    EXPECT_TRUE(dialogUp("HomeMc"));
    wait(2000);
    tap("HomeMc.hmeNoBtn");
    EXPECT_FALSE(dialogUp("HomeMc"));
    EXPECT_FALSE(shell().HOME_PRESSED);
    // One second after No brings exactly one tick, so the two seconds under the dialog are not
    // made up for.
    wait(1000);
    EXPECT_EQ(level()->Score, 7);
    tap("HINT_BTN");
    ASSERT_EQ(browser().opened.size(), 1u);
    EXPECT_EQ(browser().opened[0], shell().WalkIdArr[1]);
    EXPECT_FALSE(shell().HINT_PRESSED);
}

TEST_F(Flow, OfflineNoticeComesASecondAfterARoomEntryNeverOnThePlayPage) {
    network().setOnline(false);
    startLevel();
    stage().dispatch("network", [&] { network().changed.emit(); });
    wait(1500);
    EXPECT_FALSE(shell().gameInterPause) << "the play page does not pause";
    newGame();
    EXPECT_TRUE(shell().gameInterPause);
    // The stop count is read before the notice is due, so the increase checked below falls within
    // its delay.
    int stops = sound().stops;
    wait(999);
    EXPECT_FALSE(dialogUp("popUp"));
    wait(1);
    EXPECT_TRUE(dialogUp("popUp"));
    EXPECT_GT(sound().stops, stops);

    goOnline();
    EXPECT_FALSE(dialogUp("popUp"));
    EXPECT_FALSE(shell().gameInterPause);
    wait(1000);
    EXPECT_EQ(level()->Score, 7) << "the counts go on";
}

// The old banner must vanish as soon as the network returns, and a new one has up to a second to
// appear. The first assertion makes sure there was a banner to replace.
TEST_F(Flow, BackOnlineReplacesTheBanner) {
    startLevel(Mode::Fill);
    newGame();
    wait(1000);
    ASSERT_TRUE(app->ads.bannerVisible());
    goOffline();
    goOnline();
    EXPECT_FALSE(app->ads.bannerVisible()) << "the old banner is gone";
    wait(1000);
    EXPECT_TRUE(app->ads.bannerVisible());
}

TEST_F(Flow, OfflineNoticesButtonSavesTheLevelBeforeTheAppExits) {
    startLevel();
    newGame();
    // A set flag gives the save something recognizable: entry 1 of the stored HIT_ID_ARR must come
    // back as 1.
    setFlags({1});
    goOffline();
    wait(1000);
    tap("popUp.okBtn");
    EXPECT_TRUE(lifecycle().exitRequested());
    ASSERT_GT(slot().size(), 0u);
    EXPECT_EQ(slot().get("HIT_ID_ARR")->at(1), 1);
}

TEST_F(Flow, HomeYesSavesAndLeavesAndTheDroppedControllerIsNeverCalledAgain) {
    startLevel();
    newGame();
    // Going offline just before leaving keeps the notice's one-second delay pending. It also
    // leaves gameInterPause set, which shows later whether the dropped controller still answers
    // the network.
    goOffline();
    EXPECT_TRUE(shell().gameInterPause);
    leaveByHome();
    EXPECT_EQ(screen(), "a4");
    EXPECT_EQ(shell().Obj1, nullptr);
    EXPECT_FALSE(shell().GAME_STARTED);
    EXPECT_FALSE(shell().HOME_PRESSED);
    EXPECT_GT(slot().size(), 0u);

    // Nothing of the dropped controller runs: not its timers, not its network check.
    int stops = sound().stops;
    goOnline();
    wait(3000);
    EXPECT_TRUE(shell().gameInterPause) << "only a live controller clears it";
    EXPECT_EQ(sound().stops, stops);

    enterLevel();
    continueGame();
    EXPECT_FALSE(shell().gameInterPause) << "the next controller's check does";
}

TEST_F(Flow, TheExitDoorEndsTheLevelOnTheFinalPageAndPlayAgainCountsOn) {
    startLevel();
    newGame();
    wait(2000);
    sealTheDoor();
    until([&] { return lclip()->currentLabel() == "FinalPage"; }, "the final page");
    EXPECT_TRUE(shell().LevelCompletbg) << "the door has opened";
    EXPECT_EQ(text("total_txt"), std::to_string(level()->Score));
    EXPECT_FALSE(shell().GAME_STARTED);
    EXPECT_FALSE(level()->gid.running());
    EXPECT_FALSE(level()->tInt.running());
    EXPECT_EQ(slot().size(), 0u);
    EXPECT_FALSE(level()->flag(7)) << "the level state is reset";
    EXPECT_TRUE(gateOpen());
    // The score is carried into the next round while the countdown starts afresh: one second in,
    // they read score + 7 and 479.
    int score = level()->Score;
    wait(1500);  // the ad break's later finish repeats the page's steps
    EXPECT_EQ(lclip()->currentLabel(), "FinalPage");

    tap("again_btn");
    EXPECT_EQ(lclip()->currentLabel(), "PLAYPAGE");
    EXPECT_EQ(clip("LOADBTN")->currentFrame(), 1);
    newGame();
    wait(1000);
    EXPECT_EQ(level()->Score, score + 7);
    EXPECT_EQ(level()->TIMECNT, 479);
}

TEST_F(Flow, NextLevelLeavesForTheLevelSelect) {
    startLevel();
    newGame();
    sealTheDoor();
    until([&] { return lclip()->currentLabel() == "FinalPage"; }, "the final page");
    tap("NextLevel");
    EXPECT_EQ(screen(), "a4");
    EXPECT_EQ(shell().Obj1, nullptr);
    EXPECT_EQ(slot().size(), 0u);
}

TEST_F(Flow, AGameSavedAfterTheDoorOpenedContinuesOnTheFinalPage) {
    startLevel();
    newGame();
    // These flags stand in for the opened door, so the save is made without playing the ending.
    setFlags({7, 8, 9});
    leaveByHome();
    restart();
    continueGame();
    // The move to the final page shows only after a frame has run.
    stage().runOneFrame();
    EXPECT_EQ(lclip()->currentLabel(), "FinalPage");
    EXPECT_EQ(shell().ADSCLIP->currentLabel(), "a1") << "no ad break";
    EXPECT_TRUE(gateOpen());
}

}  // namespace
}  // namespace km::test
