// Advertising: set-up, the banner, interstitials with the timed steps after an offer, rewarded videos.
// Every error only writes a debug line; nothing is retried until the next load point of the flow.
#include "km_settings.hpp"
#include "shell/main_class.hpp"

namespace km {

namespace {

constexpr double kAfterOfferMs = 700;
constexpr double kExitDialogMs = 500;
constexpr double kFinishMs = 700;

}  // namespace

bool MainClass::admob() const {
    return services_.ads.isSupported() && services_.ads.supportsAdMob();
}

bool MainClass::canOfferInterstitial() const {
    return !isBackground && !GAME_DEACTIVE;
}

void MainClass::AdMobExample() {
    AdService& ads = services_.ads;
    if (!admob()) {
        log("AdMobExample: advertising is not supported here");
        return;
    }
    ads.setupAdMob();
    ads.initialised.connect(owner_, "AdMobExample", [this] {
        preloadInterstitialAd();
        preloadRewardAd();
    });
    ads.initialise();
}

// [SECTION] banner

void MainClass::banner_new() {
    AdService& ads = services_.ads;
    if (!ads.isSupported()) return;
    destroyAd();  // never two banners at once
    banner_ = ads.createBanner();
    if (!banner_) {
        log("createAdView: no banner view");
        return;
    }
    banner_->setAdUnit(settings::kAdUnitBanner);
    banner_->useAdaptiveSize();
    banner_->placeBottomCentre();
    banner_->loaded.connect(owner_, "createAdView", [this] { log("banner loaded"); });
    banner_->error.connect(owner_, "createAdView",
                           [this](int code) { log("banner error " + std::to_string(code)); });
    banner_->load();
    banner_->show();  // visible once the network delivers
}

void MainClass::destroyAd() {
    if (banner_) banner_->destroy();
}

// [SECTION] interstitial

void MainClass::preloadInterstitialAd() {
    AdService& ads = services_.ads;
    if (!ads.isSupported() || !ads.interstitialsSupported()) return;
    if (!interstitial_) {
        interstitial_ = ads.createInterstitial();
        if (!interstitial_) {
            log("createInterstitial: no interstitial");
            return;
        }
        interstitial_->setAdUnit(settings::kAdUnitInterstitial);
        const std::string key = "createInterstitial";
        interstitial_->loaded.connect(owner_, key, [this] { log("interstitial loaded"); });
        interstitial_->error.connect(owner_, key,
                                     [this](int code) { log("interstitial error " + std::to_string(code)); });
        interstitial_->shown.connect(owner_, key, [this] { log("interstitial shown"); });
        interstitial_->failedToShow.connect(
            owner_, key, [this](int code) { log("interstitial failed to show " + std::to_string(code)); });
        interstitial_->dismissed.connect(owner_, key, [this] { log("interstitial dismissed"); });
    }
    interstitial_->load();
}

void MainClass::showPendingInterstitial() {
    if (!canOfferInterstitial()) return;
    adStatus = true;
    if (admob() && interstitial_ && interstitial_->isLoaded()) interstitial_->show();
    OnAdComplete = true;
    // The game moves on behind the ad whether one was shown or not.
    stage_.after(owner_, kAfterOfferMs, "PlayGoFun", [this] {
        PlayGoFun();
        FinalPlayGoFun();
    });
}

void MainClass::disposeInterstitial() {
    addisposed = true;
    OnAdComplete = true;
    if (admob() && interstitial_) {
        interstitial_->destroy();
        interstitial_.reset();
    }
}

void MainClass::InterstitialAdFun() {
    Main_EnabledFunc();
    if (OnAdComplete || addisposed) {
        OnAdComplete = false;
        addisposed = false;
        preloadInterstitialAd();
    }
}

// [SECTION] after an offer

void MainClass::PlayGoFun() {
    if (onLoaderStart && loaderInA4Stretch()) {
        stage_.after(owner_, kAfterOfferMs, "PlayGoFun play page", [this] {
            OnAdComplete = adStatus = OnLoaderComplete = false;
            // Unless the loader went on to the play page by itself meanwhile.
            if (loaderInA4Stretch()) GAME_MC->gotoAndStop("a2");
        });
    }
    if (onScreen("a5") && ExitAdShow) {
        ExitAdShow = OnAdComplete = adStatus = false;
        stage_.after(owner_, kExitDialogMs, "PlayGoFun exit dialog", [this] { ETween1(); });
    }
}

void MainClass::FinalPlayGoFun() {
    if (!onScreen("a5") || !FinalAdShow) return;
    stage_.after(owner_, kFinishMs, "FinalPlayGoFun finish", [this] {
        if (!breakLevelHeld()) return;  // the player left the level during its break
        // Finished already when `ins` reached its end: finishing again would pull a player who pressed
        // play again meanwhile back to the final page and stop the new game's timers.
        if (!FinalAdShow) return;
        endAdBreak();
    });
}

// [SECTION] rewarded video

void MainClass::startLevelEndBreak() {
    ADSCLIP->setVisible(true);
    ADSCLIP->gotoAndStop("a2");
    ADSCLIP->at("ins").gotoAndPlay("a2");
}

void MainClass::resetLevelEndBreak() {
    ADSCLIP->gotoAndStop("a1");
    ADSCLIP->setVisible(true);
}

void MainClass::preloadRewardAd() {
    AdService& ads = services_.ads;
    if (!admob() || !ads.rewardedSupported()) return;
    if (!rewarded_) {
        rewarded_ = ads.createRewarded();
        if (!rewarded_) {
            log("createRewardAd: no rewarded video");
            return;
        }
        const std::string key = "createRewardAd";
        rewarded_->shown.connect(owner_, key, [this] { LevelAdShow = true; });
        rewarded_->dismissed.connect(owner_, key, [this] { LevelAdShow = false; });
        rewarded_->error.connect(owner_, key,
                                 [this](int code) { log("rewarded video error " + std::to_string(code)); });
        rewarded_->setAdUnit(settings::kAdUnitRewarded);
    }
    rewarded_->load();
}

void MainClass::showPendingReward() {
    if (!rewarded_) return;
    if (rewarded_->isLoaded()) {
        rewarded_->show();
    } else {
        log("showPendingReward: the rewarded video has not loaded");
    }
}

}  // namespace km
