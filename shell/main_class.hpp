// MainClass: the application shell, controller of the main timeline for as long as the app runs.
// It owns the screens (loader, play page, instruction page, level select, game screen), the exit dialog,
// every call into the advertising service and the flags that the level controllers read and write.
//
// [SECTION] shared state (the fields level controllers read and write)
// [SECTION] shared operations (label scripts, input gate, sound, hint, level select)
// [SECTION] advertising
// [SECTION] lifecycle and keys
//
// This header is the contract between the shell and the level engine: the engine uses only what is
// public here. Fields keep the game's names.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/clip.hpp"
#include "platform/display/stage.hpp"
#include "platform/services/services.hpp"
#include "shell/level_controller.hpp"

namespace km {

class MainClass {
public:
    MainClass(Stage& stage, Services& services, LevelFactory levels);
    ~MainClass();
    MainClass(const MainClass&) = delete;
    MainClass& operator=(const MainClass&) = delete;

    // Puts the main timeline on the stage and runs start-up (subscriptions, advertising set-up, the
    // main timeline's label scripts, and so the loader). Call inside Stage::dispatch.
    void start();

    Stage& stage() { return stage_; }
    Services& services() { return services_; }

    // [SECTION] shared state
    ClipPtr GAME_MC;  // the main timeline
    int LEVEL_NUM = 0;
    ClipPtr SELECT_CLIP;
    bool GAME_ONCE = false;
    bool GAME_STARTED = false;
    bool HOME_PRESSED = false;
    bool HINT_PRESSED = false;
    bool LevelAdShow2 = false;
    bool LevelAdShow3 = false;
    bool LevelAdShow = false;
    bool onLoaderStart = false;
    // The running level controllers; at most one is set. Use dropLevel() to let one go.
    std::unique_ptr<LevelController> Obj1, Obj2, Obj3;
    ClipPtr GAME_MC_SUB;
    ClipPtr GAME_MC_SUB_LEVEL1, GAME_MC_SUB_LEVEL2, GAME_MC_SUB_LEVEL3;
    ClipPtr LOADPANCLIP;
    ClipPtr ADSCLIP, ADS_SUBCLIP;
    std::array<std::string, 4> WalkIdArr;

    // Advertising flow.
    bool adStatus = false;
    bool OnAdComplete = false;
    bool addisposed = false;
    bool adIsshowed = false;
    bool FinalAdShow = false;
    bool ExitAdShow = false;
    bool LevelCompletbg = false;
    // Lifecycle.
    bool GAME_DEACTIVE = false;
    bool isBackground = false;
    bool BackPressed = false;
    bool OnLoaderComplete = false;
    bool LoadOnce = false;
    bool gameInterPause = false;

    // The controller of level n (1..3), or null.
    LevelController* level(int n) const;
    // The running controller: Obj1, else Obj2, else Obj3.
    LevelController* runningLevel() const;
    // Drops the controller of level n: it is retired at once (no callback of it runs again) and destroyed
    // when the current event has finished, so a controller may drop itself from its own handler.
    void dropLevel(int n);
    // Level n is left for the level select (the home dialog's yes, the final page's next level): its
    // controller is dropped, HOME_PRESSED and GAME_STARTED are cleared and the level select shows; the
    // level's clips and content are let go.
    void leaveLevel(int n);

    // A shell field by its name for the scenario runner; nullopt when there is no such field.
    std::optional<nlohmann::json> field(std::string_view name) const;

    // [SECTION] shared operations
    void playSound(const std::string& name);
    void Main_DisabledFunc();  // closes the input gate
    void Main_EnabledFunc();   // opens the input gate
    bool gateOpen() const;
    void HINT_CHECK_FUN();
    void Level_next();
    void rateBtnFun();
    // A save has failed: the notice `saveNotice` over every screen says so for a few seconds, counted from
    // the next activation when the app is in the background. Play goes on under it.
    void showSaveFailure();
    // The label script helper: binds (label, name, handler) triples on a clip, owned by `owner`.
    void bindLabels(Clip& clip, const Owner& owner, const std::vector<LabelScript>& scripts);

    // [SECTION] advertising
    void AdMobExample();
    void banner_new();
    void destroyAd();
    void preloadInterstitialAd();
    void showPendingInterstitial();
    void disposeInterstitial();
    void InterstitialAdFun();
    void preloadRewardAd();
    void showPendingReward();
    void PlayGoFun();
    void FinalPlayGoFun();
    // The end-of-level ad break, started by the exit door: `nMc` shows at "a2" (whose script arms `ins`)
    // and `ins` plays from "a2".
    void startLevelEndBreak();
    // The final page puts the ad clip back: `nMc` at "a1", visible.
    void resetLevelEndBreak();

    // [SECTION] lifecycle and keys
    void handleDeactivate();
    void onResume();
    void handleKeys(KeyEvent& e);
    void ExitAdFun();
    void ETween1();
    void ETween2();
    void ETween3();

private:
    Stage& stage_;
    Services& services_;
    LevelFactory levels_;
    ContentGroups::Hold levelContent_;  // the running level's content
    std::vector<std::unique_ptr<LevelController>> retired_;
    std::shared_ptr<BannerAd> banner_;
    std::shared_ptr<InterstitialAd> interstitial_;
    std::shared_ptr<RewardedAd> rewarded_;
    // The shell's own private operations and state go below; keep the public contract above stable.

    // Screens: the main timeline's label scripts and what they arm.
    void GAME_START_FUN();
    void MAIN_LOADER_FUN();
    void loader_FUN1();
    void loader_FUN2();
    void loader_FUN3();
    void loader_FUN4();
    void loader_FUN5();
    void PLAY_PAGE_FUN();
    void INSTRUCTION_PAGE_FUN();
    void LEVEL_SELECT_PAGE_FUN();
    void SELECT_LEVEL_FUN(Clip& button);
    void Ad_Show_Func();
    void Yes_Tween();
    void No_Tween();
    void GAME_PROCESS_FUN();
    void GAMELEVEL_START_FUN();
    void LEVEL_FUN(int n);
    void GAME_AD_FUN();
    void ADSCLIP_2();
    void ADS_SUBCLIP_4();
    bool unlocked(int n) const;  // level 1 always; 2 and 3 once unlocked in this run
    // The level buttons' looks from the unlock marks: open (frame 1) or locked (frame 2).
    void showLevelLooks();

    // Where the game is.
    bool onScreen(std::string_view label) const;
    Clip& loader() const;
    bool loaderInA4Stretch() const;
    bool curtainRunning() const;  // the curtain is on its running span (frame 2 or later)
    bool adBreakShowing() const;  // nMc at "a2"
    // Interstitials are offered only in the foreground with the exit dialog down.
    bool canOfferInterstitial() const;
    bool admob() const;
    // Whether the shell still holds the controllers it held when the end-of-level ad break began.
    bool breakLevelHeld() const { return breakGeneration_ == levelGeneration_; }
    // Calls REMOVE_LIST and FINAL_PAGE_FUN of the controller of LEVEL_NUM, unless its break was left.
    void finishLevel();
    // Ends the end-of-level ad break and finishes the level: run by whichever comes first, `ins` reaching
    // its end or the delay after the interstitial offer.
    void endAdBreak();
    void saveRunningLevel();
    std::unique_ptr<LevelController>* slot(int n);  // null outside 1..3
    void holdLevelContent(int n);

    static void showDialog(Clip& dialog);
    static void parkDialog(Clip& dialog);
    void arm(Clip& button, const std::string& key, std::function<void()> fn);
    void log(const std::string& line);

    // Counts every change of the held controllers, so a delayed finish can tell that its level is gone.
    std::uint64_t levelGeneration_ = 0;
    std::uint64_t breakGeneration_ = 0;  // levelGeneration_ when the end-of-level ad break began
    Stage::EventId saveNoticeHide_ = 0;
    void hideSaveNoticeLater();

    Owner owner_;  // last: dies first
};

}  // namespace km
