// The advertising service without a network: loads complete after a delay with a set fill rate, a shown
// interstitial or rewarded video is a full-screen overlay on the stage (above the game, taking the pointer,
// plainly labelled as a simulated advertisement, with a close button), the banner a strip at the bottom.
// The desktop program uses it as its default; tests and the scenario runner script it (fill, no fill,
// unsupported, close the ad).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/services/services.hpp"
#include "platform/display/stage.hpp"

namespace km {

class SimulatedAds : public AdService {
public:
    enum class Mode { Fill, NoFill, Unsupported };
    static constexpr int kNoFillError = 3;    // the error code of a load that found no ad
    static constexpr int kShowBusyError = 1;  // failed to show: another full-screen ad is up

    struct Settings {
        Mode mode = Mode::Fill;
        double loadDelayMs = 400;
        double fillRate = 1.0;  // with Mode::Fill: the share of loads that fill (deterministic sequence)
        std::uint32_t seed = 1;
    };

    SimulatedAds(Stage& stage, Settings settings);
    ~SimulatedAds() override;

    // From now on (loads already under way keep their outcome).
    void setMode(Mode m);
    Mode mode() const;

    // The player closes the full-screen ad that is up: the overlay goes and `dismissed` is sent. False when
    // no full-screen ad is up.
    bool closeAd();
    // The player closed the full-screen ad (its close button, or closeAd()).
    Signal<> closed;
    bool fullScreenUp() const;
    bool bannerVisible() const;
    // How often each kind was shown: "banner", "interstitial", "rewarded".
    int shownCount(const std::string& kind) const;

    // AdService
    bool isSupported() const override;
    bool supportsAdMob() const override;
    void setupAdMob() override;
    void initialise() override;
    std::shared_ptr<BannerAd> createBanner() override;
    bool interstitialsSupported() const override;
    std::shared_ptr<InterstitialAd> createInterstitial() override;
    bool rewardedSupported() const override;
    std::shared_ptr<RewardedAd> createRewarded() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace km
