// The screen flow: start-up and the loader, the pages, the level select with its unlock dialog, the game
// screen and the level controllers it creates and drops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "km_settings.hpp"
#include "shell_fixture.hpp"

namespace km::test {
namespace {

using ::testing::ElementsAre;

class StartUp : public ShellTest, public ::testing::WithParamInterface<SimulatedAds::Mode> {};

TEST_P(StartUp, LoaderRestsASecondThenReachesThePlayPageWithLevels2And3Locked) {
    start(GetParam());
    wait(990);
    EXPECT_EQ(screen(), "a1");
    EXPECT_EQ(frame("mainloadmc"), 1);
    EXPECT_TRUE(shell.gateOpen());
    wait(20);
    EXPECT_EQ(label("mainloadmc"), "a2");
    EXPECT_FALSE(shell.gateOpen()) << "input is off while the loader runs";

    toPlayPage();
    EXPECT_TRUE(shell.gateOpen());
    EXPECT_EQ(ads.shownCount("interstitial"), GetParam() == Mode::Fill ? 1 : 0);

    toLevelSelect();
    EXPECT_EQ(frame("L1"), 1);
    EXPECT_EQ(frame("L2"), 2);
    EXPECT_EQ(frame("L3"), 2);
}

INSTANTIATE_TEST_SUITE_P(AdModes, StartUp,
                         ::testing::Values(SimulatedAds::Mode::Fill, SimulatedAds::Mode::NoFill,
                                           SimulatedAds::Mode::Unsupported));

TEST_F(ShellTest, MenuButtonsPlayTheButtonSoundAndThePrivacyLinkOpensTheAddress) {
    start();
    toPlayPage();
    tap("rateBtn");
    EXPECT_EQ(sound.played, std::vector<std::string>{"Button"});
    tap("play_btn");
    EXPECT_EQ(screen(), "a3");
    tap("PrivacyClip");
    EXPECT_EQ(screen(), "a3") << "the page stays";
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened.back(), settings::kPrivacyUrl);
    tap("next_btns");
    EXPECT_EQ(screen(), "a4");
    EXPECT_EQ(sound.played.size(), 4u);
    tap("L2");
    tap("level_ad.levelNo");
    EXPECT_EQ(sound.played.size(), 4u) << "the level buttons and the unlock dialog are silent";
}

struct Unlock {
    int level;
    double delayMs;  // from yes until the button opens
};

class UnlockDialog : public ShellTest, public ::testing::WithParamInterface<Unlock> {};

// With no video to show, yes still unlocks: level 2 a second later with input off meanwhile, level 3 at once.
TEST_P(UnlockDialog, YesUnlocksWithoutAVideo) {
    const auto [n, delayMs] = GetParam();
    const std::string button = "L" + std::to_string(n);
    start(Mode::NoFill);
    toLevelSelect();
    tap(button);
    EXPECT_TRUE(dialogUp("level_ad"));
    EXPECT_EQ(screen(), "a4");
    tap("level_ad.levelYes");
    EXPECT_FALSE(dialogUp("level_ad"));
    if (delayMs > 0) {
        EXPECT_FALSE(shell.gateOpen());
        wait(delayMs - 1);
        EXPECT_EQ(frame(button), 2);
        EXPECT_FALSE(shell.gateOpen());
        wait(1);
    }
    EXPECT_EQ(frame(button), 1);
    EXPECT_TRUE(shell.gateOpen());
    EXPECT_EQ(*shell.field("LevelAdShow" + std::to_string(n)), true);
    tap(button);
    EXPECT_EQ(screen(), "a5");
    EXPECT_EQ(shell.LEVEL_NUM, n);
}

INSTANTIATE_TEST_SUITE_P(Levels, UnlockDialog, ::testing::Values(Unlock{2, 1000}, Unlock{3, 0}));

TEST_F(ShellTest, NoKeepsTheLevelLocked) {
    start();
    toLevelSelect();
    tap("L3");
    tap("level_ad.levelNo");
    EXPECT_FALSE(dialogUp("level_ad"));
    wait(2000);
    EXPECT_EQ(frame("L3"), 2);
    EXPECT_FALSE(shell.LevelAdShow3);
    tap("L3");
    EXPECT_EQ(screen(), "a4");
    EXPECT_TRUE(dialogUp("level_ad")) << "a locked level offers the video again";
}

// The unlock a second after yes goes by the unlock marks, not by the button pressed last: the player can
// reach another level's button meanwhile through the exit dialog, which opens the input gate.
TEST_F(ShellTest, TheDelayedUnlockOpensOnlyLevel2) {
    start(Mode::NoFill);
    toLevelSelect();
    tap("L2");
    tap("level_ad.levelYes");
    key(Key::Back);
    tap("ext_level.exNo");
    tap("L3");
    EXPECT_EQ(shell.LEVEL_NUM, 3);
    wait(1000);
    EXPECT_EQ(frame("L2"), 1);
    EXPECT_EQ(frame("L3"), 2);
    EXPECT_FALSE(shell.LevelAdShow3);
}

TEST_F(ShellTest, TheLevelSelectShowsUnlockedLevelsOpenWhenEnteredAgain) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(2);
    stage.dispatch("next level", [&] {
        shell.dropLevel(2);
        shell.Level_next();
    });
    EXPECT_EQ(screen(), "a4");
    EXPECT_EQ(frame("L1"), 1);
    EXPECT_EQ(frame("L2"), 1);
    EXPECT_EQ(frame("L3"), 2);
    EXPECT_FALSE(shell.GAME_STARTED);
}

TEST_F(ShellTest, TheGameScreenCreatesTheControllerOfTheChosenLevelOnItsClip) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(3);
    EXPECT_TRUE(shell.level(3));
    EXPECT_FALSE(shell.level(1) || shell.level(2));
    EXPECT_EQ(shell.runningLevel(), shell.level(3));
    EXPECT_EQ(label("StartGameMc"), "a3");
    EXPECT_EQ(shell.GAME_MC_SUB_LEVEL3, clip("StartGameMc.MainGameMc3"));
    EXPECT_EQ(label("Loadpan_mc"), "a2");
    EXPECT_FALSE(shell.gateOpen()) << "the curtain covers the level while it sets up";
    until([&] { return label("Loadpan_mc") == "a1"; }, "the curtain to open");
    EXPECT_TRUE(shell.gateOpen());
}

// The level's content is there before the game screen's holder makes the level's clip, and goes with the
// level's clips when the level is left; entering it again holds it again.
TEST_F(ShellTest, ALevelsContentIsHeldFromBeforeItsClipIsMadeUntilTheLevelIsLeft) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(2);
    EXPECT_THAT(levels.calls, ElementsAre("2 content held on a4", "2 made"));
    until([&] { return shell.gateOpen(); }, "the curtain to open");
    stage.dispatch("home yes", [&] { shell.leaveLevel(2); });
    wait(1);
    EXPECT_THAT(levels.calls,
                ElementsAre("2 content held on a4", "2 made", "2 retire", "2 content let go", "2 destroyed"));
    EXPECT_FALSE(shell.GAME_MC_SUB || shell.GAME_MC_SUB_LEVEL2) << "the level's clips are let go";
    levels.calls.clear();
    enterLevel(1);
    EXPECT_THAT(levels.calls, ElementsAre("1 content held on a4", "1 made"));
}

TEST_F(ShellTest, TheHintOpensTheWalkthroughOfTheCurrentLevel) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(2);
    shell.HINT_PRESSED = true;
    shell.HINT_CHECK_FUN();
    EXPECT_FALSE(shell.HINT_PRESSED);
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened.back(), settings::kWalkthroughUrls[2]);
}

// A controller may drop itself from its own handler (home yes): it is retired at once and goes when the
// event is over.
TEST_F(ShellTest, ADroppedLevelIsRetiredAtOnceAndDestroyedAfterTheEvent) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(1);
    until([&] { return shell.gateOpen(); }, "the curtain to open");
    stage.dispatch("home yes", [&] {
        shell.dropLevel(1);
        EXPECT_FALSE(shell.level(1));
        EXPECT_EQ(levels.count("1 retire"), 1);
        EXPECT_EQ(levels.count("1 destroyed"), 0);
        shell.GAME_MC->gotoAndStop("a4");
    });
    wait(1);
    EXPECT_EQ(levels.calls.back(), "1 destroyed");
    enterLevel(1);
    EXPECT_TRUE(shell.level(1));
}

TEST_F(ShellTest, AMissingSoundIsLoggedNotPlayed) {
    start(Mode::NoFill);
    stage.dispatch("sound", [&] { shell.playSound("Trumpet"); });
    expectContentError("\"Trumpet\"");
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(ShellTest, FieldsAnswerByTheirNames) {
    start(Mode::NoFill);
    toLevelSelect();
    enterLevel(2);
    EXPECT_EQ(*shell.field("LEVEL_NUM"), 2);
    EXPECT_EQ(*shell.field("LevelAdShow2"), true);
    EXPECT_EQ(*shell.field("Obj2"), true);
    EXPECT_EQ(*shell.field("Obj1"), false);
    EXPECT_EQ(*shell.field("GAME_MC_SUB"), "main.StartGameMc");
    EXPECT_EQ(shell.field("ADS_SUBCLIP")->get<std::string>(), "main.nMc.ins");
    EXPECT_EQ((*shell.field("WalkIdArr"))[3], settings::kWalkthroughUrls[3]);
    EXPECT_FALSE(shell.field("NoSuchField"));
}

}  // namespace
}  // namespace km::test
