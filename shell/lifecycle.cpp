// Leaving and returning to the app, the back, menu and search keys, and the exit dialog.
// Pausing stops a clip on its current frame; resuming plays on from there.
#include "shell/main_class.hpp"

namespace km {

void MainClass::handleDeactivate() {
    GAME_DEACTIVE = true;
    disposeInterstitial();
    if (onScreen("a5") && adBreakShowing()) {
        adStatus = true;
        ADS_SUBCLIP->stop();
    }
    // Only the opening half of the curtain waits for the player.
    if (onScreen("a5") && LOADPANCLIP->currentLabel() == "a3") LOADPANCLIP->stop();
    if (onScreen("a1")) {
        if (loaderInA4Stretch()) {
            OnLoaderComplete = true;
            loader().stop();
        }
        if (adStatus) disposeInterstitial();
    }
    if (onScreen("a5")) {
        saveRunningLevel();
        services_.sound.stopAll();
    }
}

void MainClass::onResume() {
    GAME_DEACTIVE = adStatus = isBackground = BackPressed = false;
    if (auto notice = GAME_MC->child("saveNotice"); notice && notice->y() == 0) hideSaveNoticeLater();
    if (onScreen("a5") && adBreakShowing() && !adIsshowed) ADS_SUBCLIP->play();
    if (onScreen("a5") && !adBreakShowing() && addisposed && !LevelCompletbg) {
        addisposed = false;
        preloadInterstitialAd();
    }
    if (onScreen("a1") && OnLoaderComplete) {
        OnLoaderComplete = false;
        loader().play();
    }
    if (onScreen("a5") && curtainRunning()) LOADPANCLIP->play();
}

void MainClass::handleKeys(KeyEvent& e) {
    if (!onLoaderStart) {
        // Nothing can be running yet: the back key quits, the other keys keep their default action.
        if (e.key == Key::Back) services_.lifecycle.exit();
        return;
    }
    e.preventDefault();
    destroyAd();
    ExitAdFun();
}

void MainClass::ExitAdFun() {
    BackPressed = true;
    if (onScreen("a5") && !LevelCompletbg && !FinalAdShow) {
        // With the dialog already up or the app away no offer is made, and none may open the dialog later.
        if (!canOfferInterstitial()) return;
        ExitAdShow = true;
        showPendingInterstitial();
        return;
    }
    disposeInterstitial();
    ETween1();
}

void MainClass::ETween1() {
    isBackground = true;
    if (loaderInA4Stretch()) {
        LoadOnce = true;
        loader().stop();
    }
    if (onScreen("a5")) {
        if (curtainRunning()) LOADPANCLIP->stop();
        if (adBreakShowing()) ADS_SUBCLIP->stop();
    }
    if (LevelCompletbg) disposeInterstitial();
    if (onScreen("a5")) {
        saveRunningLevel();
        services_.sound.stopAll();
    }
    services_.sound.stopAll();
    Clip& dialog = GAME_MC->at("ext_level");
    showDialog(dialog);
    Main_EnabledFunc();  // the dialog's buttons work even where an animation had closed the gate
    arm(dialog.at("exYes"), "ETween2", [this] { ETween2(); });
    arm(dialog.at("exNo"), "ETween3", [this] { ETween3(); });
    disposeInterstitial();
}

void MainClass::ETween2() {
    isBackground = onLoaderStart = BackPressed = false;
    Clip& dialog = GAME_MC->at("ext_level");
    dialog.at("exYes").off(PointerType::Click, "ETween2");
    parkDialog(dialog);
    if (onScreen("a5")) {
        for (LevelController* c : {Obj1.get(), Obj2.get(), Obj3.get()})
            if (c) c->SAVE_FUN();
    }
    services_.lifecycle.exit();
}

void MainClass::ETween3() {
    isBackground = BackPressed = false;
    if (onScreen("a5") && curtainRunning()) LOADPANCLIP->play();
    if (onScreen("a4") || onScreen("a5")) banner_new();
    if (onScreen("a1") && LoadOnce) {
        LoadOnce = false;
        loader().play();
    }
    if (onScreen("a5") && !adBreakShowing() && addisposed && !LevelCompletbg) {
        addisposed = false;
        preloadInterstitialAd();
    }
    if (onScreen("a5") && adBreakShowing()) ADS_SUBCLIP->play();
    Clip& dialog = GAME_MC->at("ext_level");
    dialog.at("exNo").off(PointerType::Click, "ETween3");
    parkDialog(dialog);
}

}  // namespace km
