// Leaving and returning to the app, the keys, the exit dialog, and the advertising around them.
#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace km::test {
namespace {

struct EarlyKey {
    Key key;
    double atMs;  // from start-up; the loader reaches "a3" at 1500 ms
    bool exits;
    bool dialog;
};

class KeysOnTheLoader : public ShellTest, public ::testing::WithParamInterface<EarlyKey> {};

TEST_P(KeysOnTheLoader, BackQuitsBeforeA3AndOpensTheExitDialogAfter) {
    const EarlyKey k = GetParam();
    start(Mode::NoFill);
    wait(k.atMs);
    key(k.key);
    EXPECT_EQ(lifecycle.exitRequested(), k.exits);
    EXPECT_EQ(dialogUp("ext_level"), k.dialog);
}

INSTANTIATE_TEST_SUITE_P(Moments, KeysOnTheLoader,
                         ::testing::Values(EarlyKey{Key::Back, 500, true, false},
                                           EarlyKey{Key::Back, 1450, true, false},
                                           EarlyKey{Key::Menu, 500, false, false},
                                           EarlyKey{Key::Back, 1550, false, true},
                                           EarlyKey{Key::Search, 1550, false, true}));

TEST_F(ShellTest, ExitYesSavesTheRunningLevelAndQuits) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(1);
    key(Key::Back);
    wait(1200);
    ASSERT_TRUE(dialogUp("ext_level"));
    EXPECT_EQ(levels.count("1 SAVE_FUN"), 1) << "opening the dialog saves";
    tap("ext_level.exYes");
    EXPECT_EQ(levels.count("1 SAVE_FUN"), 2);
    EXPECT_TRUE(lifecycle.exitRequested());
    EXPECT_FALSE(shell.onLoaderStart);
}

struct GameKey {
    SimulatedAds::Mode mode;
    bool levelComplete;
    double dialogAfterMs;
    int interstitials;
};

class BackOnTheGameScreen : public ShellTest, public ::testing::WithParamInterface<GameKey> {};

// While the level runs the back key offers an interstitial and the dialog follows 700 + 500 ms later,
// with or without an ad to show; once the exit door has opened the dialog comes at once.
TEST_P(BackOnTheGameScreen, OpensTheExitDialog) {
    const GameKey k = GetParam();
    start(k.mode);
    toLevelSelect();
    enterLevel(1);
    until([&] { return label("Loadpan_mc") == "a1"; }, "the curtain to open");
    shell.LevelCompletbg = k.levelComplete;
    const int shownBefore = ads.shownCount("interstitial");

    key(Key::Back);
    EXPECT_TRUE(shell.BackPressed);
    EXPECT_FALSE(ads.bannerVisible()) << "the key takes the banner away";
    if (k.dialogAfterMs > 0) {
        wait(k.dialogAfterMs - 1);
        EXPECT_FALSE(dialogUp("ext_level"));
        wait(1);
    }
    EXPECT_TRUE(dialogUp("ext_level"));
    EXPECT_TRUE(shell.gateOpen());
    EXPECT_EQ(ads.shownCount("interstitial") - shownBefore, k.interstitials);
}

INSTANTIATE_TEST_SUITE_P(Cases, BackOnTheGameScreen,
                         ::testing::Values(GameKey{SimulatedAds::Mode::Fill, false, 1200, 1},
                                           GameKey{SimulatedAds::Mode::Unsupported, false, 1200, 0},
                                           GameKey{SimulatedAds::Mode::Fill, true, 0, 0}));

TEST_F(ShellTest, ExitNoBringsTheBannerBackAndResumesTheCurtainWhereItStopped) {
    start(Mode::Fill);
    toLevelSelect();
    until([&] { return ads.bannerVisible(); }, "the banner");
    enterLevel(1);
    key(Key::Back);
    wait(1200);
    if (ads.fullScreenUp()) ads.closeAd();
    ASSERT_TRUE(dialogUp("ext_level"));
    const int stoppedAt = frame("Loadpan_mc");
    EXPECT_GT(stoppedAt, 1);
    wait(500);
    EXPECT_EQ(frame("Loadpan_mc"), stoppedAt);

    tap("ext_level.exNo");
    EXPECT_FALSE(dialogUp("ext_level"));
    EXPECT_FALSE(shell.BackPressed || shell.isBackground);
    expectPlayingOnFrom("Loadpan_mc", stoppedAt);
    until([&] { return ads.bannerVisible(); }, "the banner again");
    EXPECT_EQ(ads.shownCount("banner"), 2);
}

TEST_F(ShellTest, TheLevelSelectRequestsTheBannerOnce) {
    start(Mode::Fill);
    toLevelSelect();
    until([&] { return ads.bannerVisible(); }, "the banner");
    enterLevel(1);
    stage.dispatch("next level", [&] {
        shell.dropLevel(1);
        shell.Level_next();
    });
    wait(2000);
    EXPECT_EQ(ads.shownCount("banner"), 1);
    EXPECT_TRUE(ads.bannerVisible());
}

// A second key while the dialog is up opens nothing further, now or at the next interstitial offer.
TEST_F(ShellTest, AKeyWhileTheExitDialogIsUpLeavesNothingBehind) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(1);
    until([&] { return label("Loadpan_mc") == "a1"; }, "the curtain to open");
    key(Key::Back);
    wait(1200);
    key(Key::Back);
    EXPECT_FALSE(shell.ExitAdShow);
    tap("ext_level.exNo");
    openExitDoor();
    wait(3000);
    EXPECT_FALSE(dialogUp("ext_level"));
    EXPECT_EQ(levels.count("1 FINAL_PAGE_FUN"), 1);
}

// [SECTION] leaving the app

class AwayTest : public ShellTest {
protected:
    // The clip at `path` is playing; leaving the app stops it on its frame, coming back plays on.
    void expectPausedWhileAway(const std::string& path, double awayMs = 2000) {
        ASSERT_TRUE(clip(path));
        ASSERT_TRUE(clip(path)->playing()) << path;
        deactivate();
        EXPECT_TRUE(shell.GAME_DEACTIVE);
        const int stoppedAt = frame(path);
        wait(awayMs);
        EXPECT_EQ(frame(path), stoppedAt) << path;
        const int keepAwake = lifecycle.keepAwakeRequests();
        activate();
        EXPECT_FALSE(shell.GAME_DEACTIVE);
        EXPECT_EQ(lifecycle.keepAwakeRequests(), keepAwake + 1);
        expectPlayingOnFrom(path, stoppedAt);
    }
};

TEST_F(AwayTest, TheLoaderWaitsInItsA4Stretch) {
    start(Mode::NoFill);
    until([&] { return label("mainloadmc") == "a4"; }, "the loader's a4");
    // Not longer than the 700 + 700 ms after the offer at "a4", which move on to the play page.
    expectPausedWhileAway("mainloadmc", 600);
    toPlayPage();
}

TEST_F(AwayTest, TheCurtainWaitsOnceItOpens) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(1);
    // Closed, the curtain runs on in the background.
    deactivate();
    EXPECT_TRUE(clip("Loadpan_mc")->playing());
    activate();
    until([&] { return label("Loadpan_mc") == "a3"; }, "the curtain's a3");
    const int savesBefore = levels.count("1 SAVE_FUN");
    expectPausedWhileAway("Loadpan_mc");
    EXPECT_EQ(levels.count("1 SAVE_FUN"), savesBefore + 1) << "leaving saves the running level";
    EXPECT_GE(sound.stops, 1);
}

TEST_F(AwayTest, TheAdBreakWaits) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(1);
    until([&] { return label("Loadpan_mc") == "a1"; }, "the curtain to open");
    openExitDoor();
    wait(200);
    expectPausedWhileAway("nMc.ins");
}

// [SECTION] the end-of-level ad break

class AdBreak : public ShellTest, public ::testing::WithParamInterface<SimulatedAds::Mode> {};

// The break finishes the level when `ins` reaches "a4" or 700 + 700 ms after the offer at "a3", whichever
// comes first, and only once: the later one finds the break over.
TEST_P(AdBreak, FinishesTheLevelWithOrWithoutAnAd) {
    start(GetParam());
    toLevelSelect();
    enterLevel(1);
    until([&] { return label("Loadpan_mc") == "a1"; }, "the curtain to open");
    openExitDoor();
    EXPECT_FALSE(shell.gateOpen());
    EXPECT_TRUE(shell.FinalAdShow);
    until([&] { return levels.count("1 FINAL_PAGE_FUN") == 1; }, "the final page");
    EXPECT_EQ(levels.calls.back(), "1 FINAL_PAGE_FUN");
    EXPECT_EQ(levels.count("1 REMOVE_LIST"), 1);
    EXPECT_EQ(label("nMc"), "a1");
    EXPECT_TRUE(shell.gateOpen());

    wait(1000);  // past the finish that the offer scheduled
    EXPECT_EQ(levels.count("1 FINAL_PAGE_FUN"), 1);
    EXPECT_EQ(levels.count("1 REMOVE_LIST"), 1);
    EXPECT_FALSE(shell.FinalAdShow);
    EXPECT_TRUE(shell.adIsshowed);
    EXPECT_FALSE(clip("nMc")->visible());
    EXPECT_EQ(ads.shownCount("interstitial") > 0, GetParam() == Mode::Fill);
}

INSTANTIATE_TEST_SUITE_P(AdModes, AdBreak,
                         ::testing::Values(SimulatedAds::Mode::Fill, SimulatedAds::Mode::Unsupported));

// The player leaves the level during the break (exit dialog, no, home, yes) and enters it again before the
// break's delayed finish: the finish belongs to the level that was left and touches neither controller.
TEST_F(ShellTest, TheBreaksFinishIsSkippedForALevelThatWasLeft) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(1);
    until([&] { return label("Loadpan_mc") == "a1"; }, "the curtain to open");
    openExitDoor();
    wait(700);  // past the offer at "a3"
    key(Key::Back);
    ASSERT_TRUE(dialogUp("ext_level")) << "after the door the dialog opens at once";
    tap("ext_level.exNo");
    stage.dispatch("home yes", [&] {
        shell.dropLevel(1);
        shell.GAME_MC->gotoAndStop("a4");
    });
    enterLevel(1);
    wait(3000);
    EXPECT_EQ(levels.count("1 REMOVE_LIST"), 0);
    EXPECT_EQ(levels.count("1 FINAL_PAGE_FUN"), 0);
    EXPECT_EQ(levels.count("1 destroyed"), 1);
    EXPECT_TRUE(shell.level(1));
}

}  // namespace
}  // namespace km::test
