// The screens of the main timeline: loader, play page, instruction page, level select with the unlock
// dialog, and the game screen with its curtain, level holder and end-of-level ad clip.
//
// Label scripts capture the clip they are bound to: the script lives in that clip, so the clip outlives it.
#include <string>

#include "km_settings.hpp"
#include "shell/main_class.hpp"

namespace km {

namespace {

constexpr double kLoaderStartMs = 1000;
constexpr double kUnlockMs = 1000;

}  // namespace

// [SECTION] where the game is

bool MainClass::onScreen(std::string_view label) const {
    return GAME_MC->currentLabel() == label;
}

Clip& MainClass::loader() const {
    return GAME_MC->at("mainloadmc");
}

// The screen is tested first, so the loader clip is looked up only while a1 shows.
bool MainClass::loaderInA4Stretch() const {
    return onScreen("a1") && loader().currentLabel() == "a4";
}

// Frames 2 to 75 are the curtain's running span; it rests on frame 1.
bool MainClass::curtainRunning() const {
    // Null until the game screen is first set up. Leaving a5 does not clear it here, so callers
    // test for a5 as well.
    return LOADPANCLIP && LOADPANCLIP->currentFrame() >= 2;
}

bool MainClass::adBreakShowing() const {
    return ADSCLIP && ADSCLIP->currentLabel() == "a2";
}

// [SECTION] start-up and the loader

void MainClass::GAME_START_FUN() {
    // Handlers elsewhere change screens just by moving this timeline to a label; the label's
    // script then sets the screen up.
    bindLabels(*GAME_MC, owner_,
               {{"a1", "MAIN_LOADER_FUN", [this] { MAIN_LOADER_FUN(); }},
                {"a2", "PLAY_PAGE_FUN", [this] { PLAY_PAGE_FUN(); }},
                {"a3", "INSTRUCTION_PAGE_FUN", [this] { INSTRUCTION_PAGE_FUN(); }},
                {"a4", "LEVEL_SELECT_PAGE_FUN", [this] { LEVEL_SELECT_PAGE_FUN(); }},
                {"a5", "GAME_PROCESS_FUN", [this] { GAME_PROCESS_FUN(); }}});
}

void MainClass::MAIN_LOADER_FUN() {
    GAME_MC->gotoAndStop("a1");
    bindLabels(loader(), owner_,
               {{"a1", "loader_FUN1", [this] { loader_FUN1(); }},
                {"a2", "loader_FUN2", [this] { loader_FUN2(); }},
                {"a3", "loader_FUN3", [this] { loader_FUN3(); }},
                {"a4", "loader_FUN4", [this] { loader_FUN4(); }},
                {"a5", "loader_FUN5", [this] { loader_FUN5(); }}});
}

void MainClass::loader_FUN1() {
    ClipPtr clip = GAME_MC->ptr("mainloadmc");
    clip->gotoAndStop("a1");
    // loader_FUN3 sets this flag, so a later return to a1 leaves the loader at rest instead of
    // running it again.
    if (onLoaderStart) return;
    // The captured ClipPtr keeps the clip alive through the delay; the onStage test drops the
    // start if the clip has left the stage by then.
    stage_.after(owner_, kLoaderStartMs, "loader_FUN1 start", [clip] {
        if (clip->onStage()) clip->gotoAndPlay("a2");
    });
}

void MainClass::loader_FUN2() {
    // Input stays closed while the loader runs; loader_FUN5 opens it again, or the exit dialog if
    // that comes up first.
    Main_DisabledFunc();
    if (admob()) preloadInterstitialAd();
}

void MainClass::loader_FUN3() {
    // From here on handleKeys leads to the exit dialog; before this, the back key quits at once.
    onLoaderStart = true;
}

void MainClass::loader_FUN4() {
    // Offers the interstitial requested at a2. BackPressed is set by a key press and holds the
    // offer back until the app resumes or the exit dialog is answered.
    if (canOfferInterstitial() && !BackPressed) showPendingInterstitial();
}

void MainClass::loader_FUN5() {
    Main_EnabledFunc();
    disposeInterstitial();
    GAME_MC->gotoAndStop("a2");
    InterstitialAdFun();
}

// [SECTION] play page and instruction page

void MainClass::PLAY_PAGE_FUN() {
    GAME_MC->gotoAndStop("a2");
    disposeInterstitial();
    Main_EnabledFunc();
    Clip& play = GAME_MC->at("play_btn");
    // The click disarms the button before the jump, so a second click cannot repeat it; the next
    // visit to the page arms it again.
    arm(play, "play_btn", [this, &play] {
        playSound("Button");
        play.off(PointerType::Click, "play_btn");
        GAME_MC->gotoAndStop("a3");
    });
    arm(GAME_MC->at("rateBtn"), "rateBtnFun", [this] { rateBtnFun(); });
}

void MainClass::INSTRUCTION_PAGE_FUN() {
    GAME_MC->gotoAndStop("a3");
    arm(GAME_MC->at("PrivacyClip"), "PrivacyClip", [this] {
        playSound("Button");
        services_.browser.open(settings::kPrivacyUrl);
    });
    Clip& next = GAME_MC->at("next_btns");
    arm(next, "next_btns", [this, &next] {
        playSound("Button");
        next.off(PointerType::Click, "next_btns");
        GAME_MC->gotoAndStop("a4");
    });
    arm(GAME_MC->at("rateBtn"), "rateBtnFun", [this] { rateBtnFun(); });
}

// [SECTION] level select and the unlock dialog

bool MainClass::unlocked(int n) const {
    // Each level has its own mark, so level 3 can be open while level 2 is still locked. A number
    // outside 1 to 3 counts as locked.
    return n == 1 || (n == 2 && LevelAdShow2) || (n == 3 && LevelAdShow3);
}

void MainClass::showLevelLooks() {
    if (!onScreen("a4")) return;  // the looks are set again on the next visit
    for (int n = 1; n <= 3; ++n) GAME_MC->at("L" + std::to_string(n)).gotoAndStop(unlocked(n) ? 1 : 2);
}

void MainClass::LEVEL_SELECT_PAGE_FUN() {
    GAME_MC->gotoAndStop("a4");
    GAME_STARTED = false;
    // The first visit alone asks for the banner here; GAME_ONCE is not cleared when a level is
    // left.
    if (!GAME_ONCE) {
        GAME_ONCE = true;
        banner_new();
    }
    // The flag is cleared before the request, so one disposal leads to one new preload.
    if (addisposed) {
        addisposed = false;
        preloadInterstitialAd();
    }
    preloadRewardAd();
    showLevelLooks();
    for (int n = 1; n <= 3; ++n) {
        Clip& button = GAME_MC->at("L" + std::to_string(n));
        // SELECT_LEVEL_FUN reads this number back to learn which button was clicked.
        button.setProp("num", n);
        arm(button, "SELECT_LEVEL_FUN", [this, &button] { SELECT_LEVEL_FUN(button); });
    }
}

void MainClass::SELECT_LEVEL_FUN(Clip& button) {
    // Both are set even for a locked level, because Yes_Tween takes the level to unlock from
    // LEVEL_NUM.
    SELECT_CLIP = button.shared_from_this();
    LEVEL_NUM = int(button.prop("num"));
    if (unlocked(LEVEL_NUM)) {
        // The content must be held before the jump, since the a5 script goes on to make the
        // level's clip.
        holdLevelContent(LEVEL_NUM);
        GAME_MC->gotoAndStop("a5");
    } else {
        Ad_Show_Func();
    }
}

void MainClass::Ad_Show_Func() {
    Clip& dialog = GAME_MC->at("level_ad");
    showDialog(dialog);
    Main_EnabledFunc();
    preloadRewardAd();
    arm(dialog.at("levelYes"), "Yes_Tween", [this] { Yes_Tween(); });
    arm(dialog.at("levelNo"), "No_Tween", [this] { No_Tween(); });
}

void MainClass::Yes_Tween() {
    Clip& dialog = GAME_MC->at("level_ad");
    // With LevelAdShow set, yes unlocks nothing and just closes the dialog.
    if (onScreen("a4") && !LevelAdShow) {
        if (LEVEL_NUM == 2 && !LevelAdShow2) {
            // Level 2 opens after kUnlockMs, with input closed meanwhile so that no other level
            // can be picked during the wait.
            showPendingReward();
            Main_DisabledFunc();
            // The unlock does not wait for the video.
            stage_.after(owner_, kUnlockMs, "Yes_Tween unlock", [this] {
                // The mark counts even if the level select has been left by now; only the looks
                // are skipped then. The player still has to click the level to enter it.
                LevelAdShow2 = true;
                showLevelLooks();
                Main_EnabledFunc();
            });
        } else if (LEVEL_NUM == 3 && !LevelAdShow3) {
            // Level 3 opens at once, before the video is offered, and input stays as it was.
            LevelAdShow3 = true;
            showLevelLooks();
            showPendingReward();
        }
    }
    parkDialog(dialog);
    dialog.at("levelYes").off(PointerType::Click, "Yes_Tween");
}

void MainClass::No_Tween() {
    Clip& dialog = GAME_MC->at("level_ad");
    parkDialog(dialog);
    dialog.at("levelNo").off(PointerType::Click, "No_Tween");
}

// [SECTION] game screen

void MainClass::GAME_PROCESS_FUN() {
    GAME_MC->gotoAndStop("a5");
    LOADPANCLIP = GAME_MC->ptr("Loadpan_mc");
    // A raw pointer, because a ClipPtr captured by a script stored in the clip would form a cycle
    // and keep the clip alive.
    Clip* curtain = LOADPANCLIP.get();
    curtain->gotoAndStop("a1");
    bindLabels(*curtain, owner_,
               {{"a1", "LOADPAN_FUN1", [curtain] { curtain->gotoAndStop("a1"); }},
                {"a2", "LOADPAN_FUN2", [this] { Main_DisabledFunc(); }},
                {"a3", "LOADPAN_FUN3", [this] { Main_EnabledFunc(); }},
                {"a4", "LOADPAN_FUN4", [curtain] {
                     curtain->gotoAndStop("a4");
                     // Ending on the rest frame makes curtainRunning() false, so a resume does not
                     // play the curtain again.
                     curtain->gotoAndStop("a1");
                 }}});
    // Played only after the scripts are bound, so that the one at a2 can close the input gate.
    curtain->gotoAndPlay("a2");
    GAMELEVEL_START_FUN();
    GAME_AD_FUN();
}

void MainClass::GAMELEVEL_START_FUN() {
    GAME_MC->gotoAndStop("a5");
    GAME_MC_SUB = GAME_MC->ptr("StartGameMc");
    bindLabels(*GAME_MC_SUB, owner_,
               {{"a1", "LEVEL_1_FUN", [this] { LEVEL_FUN(1); }},
                {"a2", "LEVEL_2_FUN", [this] { LEVEL_FUN(2); }},
                {"a3", "LEVEL_3_FUN", [this] { LEVEL_FUN(3); }}});
    // On frame 1 already for level 1: its script runs once this event is over.
    GAME_MC_SUB->gotoAndStop(LEVEL_NUM);
}

void MainClass::LEVEL_FUN(int n) {
    std::string label = "a" + std::to_string(n);
    GAME_MC_SUB->gotoAndStop(label);
    ClipPtr levelClip = GAME_MC_SUB->ptr("MainGameMc" + std::to_string(n));
    // Index 0 is a filler so that n can be used directly. The field is set before the factory
    // runs, so a new controller can already find its clip in the shell.
    ClipPtr* held[] = {nullptr, &GAME_MC_SUB_LEVEL1, &GAME_MC_SUB_LEVEL2, &GAME_MC_SUB_LEVEL3};
    *held[n] = levelClip;
    // A controller left from an earlier visit is retired before its successor is made, so the two
    // never act together; its destruction waits for the end of the event.
    dropLevel(n);
    if (levels_.make) *slot(n) = levels_.make(*this, n, levelClip);
    // Counts the new controller on top of any drop: from 5, replacing a held one gives 6 and then
    // 7, so a break begun at 5 no longer matches.
    ++levelGeneration_;
}

void MainClass::GAME_AD_FUN() {
    ADSCLIP = GAME_MC->ptr("nMc");
    ADS_SUBCLIP = ADSCLIP->ptr("ins");
    FinalAdShow = false;  // a break left unfinished on an earlier visit is over
    Clip* ads = ADSCLIP.get();
    ads->gotoAndStop("a1");
    bindLabels(*ads, owner_,
               {{"a1", "ADSCLIP_1", [ads] { ads->gotoAndStop("a1"); }},
                {"a2", "ADSCLIP_2", [this] { ADSCLIP_2(); }}});
}

void MainClass::ADSCLIP_2() {
    ADSCLIP->gotoAndStop("a2");
    // Set by endAdBreak: while it stands, another entry to a2 does not bind the scripts again.
    if (adIsshowed) return;
    ADS_SUBCLIP = ADSCLIP->ptr("ins");
    Clip* ins = ADS_SUBCLIP.get();
    bindLabels(*ins, owner_,
               {{"a1", "ADS_SUBCLIP_1", [ins] { ins->gotoAndStop("a1"); }},
                {"a2", "ADS_SUBCLIP_2",
                 [this, ins] {
                     Main_DisabledFunc();
                     // While this is set, a key press goes straight to the exit dialog instead of
                     // offering an interstitial first.
                     FinalAdShow = true;
                     // Remembers which controllers were held, for finishLevel to compare when the
                     // break ends.
                     breakGeneration_ = levelGeneration_;
                     ins->play();
                 }},
                {"a3", "ADS_SUBCLIP_3",
                 [this] {
                     if (canOfferInterstitial() && !BackPressed) showPendingInterstitial();
                 }},
                {"a4", "ADS_SUBCLIP_4", [this] { ADS_SUBCLIP_4(); }}});
}

void MainClass::ADS_SUBCLIP_4() {
    Main_EnabledFunc();
    ADS_SUBCLIP->gotoAndStop("a4");
    // Away from a2 adBreakShowing() is false, so pausing and resuming leave `ins` alone.
    ADSCLIP->gotoAndStop("a1");
    endAdBreak();
    InterstitialAdFun();
}

void MainClass::endAdBreak() {
    adIsshowed = true;
    ADSCLIP->setVisible(false);
    ADSCLIP->gotoAndStop("a1");
    OnAdComplete = adStatus = OnLoaderComplete = FinalAdShow = false;
    // Comes last because the final page may put the ad clip back with resetLevelEndBreak(); hiding
    // the clip afterwards would undo that.
    finishLevel();
}

void MainClass::finishLevel() {
    // If the break began at 7 and the level was then left, the count is 8 and nothing is finished,
    // even if LEVEL_NUM names a newly started level.
    if (!breakLevelHeld()) return;
    if (LevelController* c = level(LEVEL_NUM)) {
        // Play is ended before the final page shows, so the level's timers cannot run on under it.
        c->REMOVE_LIST();
        c->FINAL_PAGE_FUN();
    }
}

}  // namespace km
