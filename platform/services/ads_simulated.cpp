// The simulated advertising network.
//
// [SECTION] look: the banner strip and the full-screen overlay, drawn in code
// [SECTION] ad objects: banner, interstitial, rewarded video
// [SECTION] the service's shared state: notices, loads, the overlay
// [SECTION] SimulatedAds
//
// Every notice is an event of the stage, registered with the service's Owner (none runs after the service is
// gone) and holding its ad object weakly (none reaches an object the game dropped or destroyed).
#include "platform/services/ads_simulated.hpp"

#include <functional>
#include <map>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

namespace km {

namespace {

constexpr double kBannerWidth = 320, kBannerHeight = 50;

// A deep slate palette with one warm accent for what the player should press.
constexpr Rgba kScrim = 0x0e141ceb;
constexpr Rgba kCard = 0x22303fff;
constexpr Rgba kCardEdge = 0x34465aff;
constexpr Rgba kTitle = 0xf4f6f9ff;
constexpr Rgba kSubtitle = 0xa9b7c6ff;
constexpr Rgba kNote = 0x75859aff;
constexpr Rgba kAccent = 0xf2b134ff;
constexpr Rgba kOnAccent = 0x1b2430ff;
constexpr Rgba kStripFace = 0xf4f6f9ff;
constexpr Rgba kStripEdge = 0xc3ccd6ff;

// [SECTION] look

Shape rect(Rect r, Rgba colour, double radius = 0) {
    Shape s;
    s.kind = Shape::Kind::Rect;
    s.rect = r;
    s.radius = radius;
    s.fill.kind = Fill::Kind::Solid;
    s.fill.colour.rgba = colour;
    return s;
}

Shape text(std::string t, Rect box, const char* font, double size, Rgba colour) {
    Shape s;
    s.kind = Shape::Kind::Text;
    s.rect = box;
    s.text = std::move(t);
    s.textStyle.font = font;
    s.textStyle.size = size;
    s.textStyle.colour.rgba = colour;
    s.textStyle.align = TextAlign::Centre;
    return s;
}

Shape shadowed(Shape s, double dy, double blur) {
    s.shadow = Shadow{0, dy, blur, Colour{0x00000073, {}}};
    return s;
}

ClipPtr makeClip(Stage& stage, std::string name, std::vector<Shape> shapes) {
    auto clip = std::make_shared<Clip>(stage, nullptr, std::move(name), std::map<std::string, std::string>{});
    clip->setShapes(std::make_shared<const std::vector<Shape>>(std::move(shapes)));
    return clip;
}

// The "Ad" mark networks put on every ad, at its top-left corner.
std::vector<Shape> adMark(double x, double y, double size) {
    double w = size * 2.4, h = size * 1.6;
    return {rect({x, y, w, h}, kAccent, h * 0.25),
            text("Ad", {x, y + h * 0.16, w, size * 1.2}, "bold", size, kOnAccent)};
}

// A 320 x 50 strip centred on the bottom edge of the stage.
ClipPtr makeBannerStrip(Stage& stage) {
    std::vector<Shape> shapes = {
        rect({0, 0, kBannerWidth, kBannerHeight}, kStripEdge, 4),
        rect({1, 1, kBannerWidth - 2, kBannerHeight - 2}, kStripFace, 3),
        text("Simulated banner", {0, 14, kBannerWidth, 22}, "bold", 17, kCard),
    };
    for (auto& s : adMark(10, 16, 10)) shapes.push_back(s);
    auto strip = makeClip(stage, "simulatedBanner", std::move(shapes));
    strip->setPosition((Stage::kWidth - kBannerWidth) / 2, Stage::kHeight - kBannerHeight);
    return strip;
}

// The full-screen ad: a scrim over the whole stage that takes every press, a card naming the ad, and a close
// button that calls `close`.
ClipPtr makeOverlay(Stage& stage, const std::string& kind, const Owner& owner, std::function<void()> close) {
    const Rect card{200, 100, 400, 280};
    std::vector<Shape> shapes = {
        rect({0, 0, Stage::kWidth, Stage::kHeight}, kScrim),
        shadowed(rect(card, kCardEdge, 18), 8, 24),
        rect({card.x + 1, card.y + 1, card.w - 2, card.h - 2}, kCard, 17),
        text("Simulated advertisement", {card.x, 162, card.w, 34}, "bold", 28, kTitle),
        text(kind, {card.x, 204, card.w, 24}, "regular", 19, kSubtitle),
        text("Stands in for an ad of the network", {card.x, 236, card.w, 20}, "regular", 14, kNote),
    };
    for (auto& s : adMark(card.x + 20, card.y + 20, 11)) shapes.push_back(s);
    auto overlay = makeClip(stage, "simulatedAd", std::move(shapes));

    const double w = 168, h = 50;
    auto button = makeClip(stage, "closeButton",
                           {shadowed(rect({0, 0, w, h}, kAccent, h / 2), 3, 8),
                            text("Close", {0, 13, w, 26}, "bold", 21, kOnAccent)});
    button->setPosition(card.x + (card.w - w) / 2, 296);
    button->setHandCursor(true);
    button->on(PointerType::Click, "close", owner,
               [close = std::move(close)](const PointerEvent&) { close(); });
    overlay->addChild(button);
    return overlay;
}

// [SECTION] ad objects

// What every simulated ad object keeps: the way back to its service, and its load state.
struct AdCore {
    SimulatedAds::Impl* service;
    OwnerRef serviceAlive;
    std::string unit;
    bool destroyed = false;  // a destroyed ad takes no calls and sends nothing
    bool loaded = false;     // a banner keeps its ad while it loads the next one
    int loadSerial = 0;      // tells a load's completion whether a newer load has replaced it

    // The service, or null once it is gone or this ad was destroyed.
    SimulatedAds::Impl* live() const { return serviceAlive.alive() && !destroyed ? service : nullptr; }
};

class SimBanner : public BannerAd, public std::enable_shared_from_this<SimBanner> {
  public:
    explicit SimBanner(AdCore c) : core(std::move(c)) {}
    ~SimBanner() override { takeDown(); }

    void setAdUnit(const std::string& id) override { core.unit = id; }
    // The strip always has the standard size and sits at the bottom centre.
    void useAdaptiveSize() override {}
    void placeBottomCentre() override {}
    void load() override;
    void show() override;
    void destroy() override {
        core.destroyed = true;
        takeDown();
    }

    bool visible() const { return strip && strip->parent(); }
    void takeDown() {
        if (visible()) strip->parent()->removeChild(*strip);
    }

    AdCore core;
    bool showRequested = false;
    ClipPtr strip;
};

class SimInterstitial : public InterstitialAd, public std::enable_shared_from_this<SimInterstitial> {
  public:
    explicit SimInterstitial(AdCore c) : core(std::move(c)) {}
    void setAdUnit(const std::string& id) override { core.unit = id; }
    void load() override;
    bool isLoaded() const override { return core.loaded && !core.destroyed; }
    void show() override;
    void destroy() override { core.destroyed = true; }

    AdCore core;
};

class SimRewarded : public RewardedAd, public std::enable_shared_from_this<SimRewarded> {
  public:
    explicit SimRewarded(AdCore c) : core(std::move(c)) {}
    void setAdUnit(const std::string& id) override { core.unit = id; }
    void load() override;
    bool isLoaded() const override { return core.loaded && !core.destroyed; }
    void show() override;

    AdCore core;
};

}  // namespace

// [SECTION] the service's shared state

struct SimulatedAds::Impl {
    Impl(Stage& st, Settings set) : stage(st), settings(set), generator(set.seed) {}

    // The clips go with the service; the ads that are up are not dismissed, as no notice can arrive any more.
    ~Impl() {
        if (overlay && overlay->parent()) overlay->parent()->removeChild(*overlay);
        for (auto& w : banners)
            if (auto b = w.lock()) b->takeDown();
    }

    bool supported() const { return settings.mode != Mode::Unsupported; }
    AdCore core() { return AdCore{this, owner, {}, false, false, 0}; }

    // Delivers a notice to an ad object as an event of the stage, `ms` from now.
    template <class Ad, class Fn>
    void notify(Ad& ad, double ms, const std::string& what, Fn fn) {
        stage.after(owner, ms, "simulated ads: " + what, [weak = ad.weak_from_this(), fn = std::move(fn)] {
            auto a = weak.lock();
            if (a && !a->core.destroyed) fn(*a);
        });
    }

    // The fill of a load is drawn when it completes, with the mode of the moment it started.
    bool fills(Mode startedIn) {
        if (startedIn != Mode::Fill) return false;
        double u = double(generator()) / 4294967296.0;  // mt19937 gives 32 bits: u in [0, 1)
        return u < settings.fillRate;
    }

    template <class Ad>
    void load(Ad& ad, const std::string& kind) {
        if (!supported()) return;
        int serial = ++ad.core.loadSerial;
        if constexpr (!std::is_same_v<Ad, SimBanner>)
            ad.core.loaded = false;  // loading again replaces the ad
        Mode startedIn = settings.mode;
        notify(ad, settings.loadDelayMs, kind + " load", [this, serial, startedIn, kind](Ad& a) {
            if (a.core.loadSerial != serial) return;  // a newer load restarted it
            bool filled = fills(startedIn);
            stage.log().debug("simulated ads: " + kind + " " + a.core.unit +
                              (filled ? " loaded" : " found no fill"));
            if (!filled) {
                a.error.emit(kNoFillError);
                return;
            }
            a.core.loaded = true;
            if constexpr (std::is_same_v<Ad, SimBanner>) updateBanner(a);
            a.loaded.emit();
        });
    }

    // The strip is up while a shown banner has an ad; it stays below a full-screen ad.
    void updateBanner(SimBanner& b) {
        if (!b.showRequested || !b.core.loaded || b.visible()) return;
        if (!b.strip) b.strip = makeBannerStrip(stage);
        Clip& root = stage.root();
        root.addChildAt(b.strip, overlay ? root.childIndex(*overlay) : root.numChildren());
        ++shown["banner"];
    }

    // Puts a loaded full-screen ad up; false when another one is up already.
    template <class Ad>
    bool openFullScreen(Ad& ad, const std::string& kind, const std::string& caption) {
        if (overlay) return false;
        ad.core.loaded = false;  // an ad is shown once
        overlay = makeOverlay(stage, caption, owner, [this] { closeOverlay(); });
        stage.root().addChild(overlay);
        ++shown[kind];
        notify(ad, 0, kind + " shown", [](Ad& a) { a.shown.emit(); });
        onDismiss = [this, weak = ad.weak_from_this(), kind] {
            if (auto a = weak.lock()) notify(*a, 0, kind + " dismissed", [](Ad& x) { x.dismissed.emit(); });
        };
        return true;
    }

    bool closeOverlay() {
        if (!overlay) return false;
        if (overlay->parent()) overlay->parent()->removeChild(*overlay);
        overlay.reset();
        auto dismiss = std::move(onDismiss);
        onDismiss = nullptr;
        if (dismiss) dismiss();
        if (closedByPlayer) closedByPlayer();
        return true;
    }

    Stage& stage;
    Settings settings;
    std::mt19937 generator;
    ClipPtr overlay;
    std::function<void()> onDismiss;  // tells the ad that is up that the player closed it
    std::function<void()> closedByPlayer;
    std::vector<std::weak_ptr<SimBanner>> banners;
    std::map<std::string, int> shown;
    Owner owner;
};

void SimBanner::load() {
    if (auto* s = core.live()) s->load(*this, "banner");
}

void SimBanner::show() {
    auto* s = core.live();
    if (!s || !s->supported()) return;
    showRequested = true;  // a load that fills later puts it up then
    s->updateBanner(*this);
}

void SimInterstitial::load() {
    if (auto* s = core.live()) s->load(*this, "interstitial");
}

void SimInterstitial::show() {
    auto* s = core.live();
    if (!s || !s->supported()) return;
    int error = SimulatedAds::kNoFillError;
    if (core.loaded) {
        if (s->openFullScreen(*this, "interstitial", "Interstitial")) return;
        error = SimulatedAds::kShowBusyError;
    }
    s->stage.log().debug("simulated ads: interstitial failed to show, error " + std::to_string(error));
    s->notify(*this, 0, "interstitial failed to show",
              [error](SimInterstitial& a) { a.failedToShow.emit(error); });
}

void SimRewarded::load() {
    if (auto* s = core.live()) s->load(*this, "rewarded");
}

// A rewarded video has no failed-to-show notice: one that cannot be shown sends nothing.
void SimRewarded::show() {
    auto* s = core.live();
    if (!s || !s->supported()) return;
    if (!core.loaded || !s->openFullScreen(*this, "rewarded", "Rewarded video"))
        s->stage.log().debug("simulated ads: rewarded video not shown");
}

// [SECTION] SimulatedAds

SimulatedAds::SimulatedAds(Stage& stage, Settings settings) : impl_(std::make_unique<Impl>(stage, settings)) {
    impl_->closedByPlayer = [this] { closed.emit(); };
}

SimulatedAds::~SimulatedAds() = default;

void SimulatedAds::setMode(Mode m) {
    impl_->settings.mode = m;
}
SimulatedAds::Mode SimulatedAds::mode() const {
    return impl_->settings.mode;
}

bool SimulatedAds::closeAd() {
    return impl_->closeOverlay();
}
bool SimulatedAds::fullScreenUp() const {
    return impl_->overlay != nullptr;
}

bool SimulatedAds::bannerVisible() const {
    for (auto& w : impl_->banners)
        if (auto b = w.lock(); b && b->visible()) return true;
    return false;
}

int SimulatedAds::shownCount(const std::string& kind) const {
    auto it = impl_->shown.find(kind);
    return it == impl_->shown.end() ? 0 : it->second;
}

bool SimulatedAds::isSupported() const {
    return impl_->supported();
}
bool SimulatedAds::supportsAdMob() const {
    return impl_->supported();
}
// Nothing to set up: the simulated network needs no platform selection, and initialise() works without it.
void SimulatedAds::setupAdMob() {}

void SimulatedAds::initialise() {
    if (!impl_->supported()) return;
    impl_->stage.after(impl_->owner, impl_->settings.loadDelayMs, "simulated ads: initialised",
                       [this] { initialised.emit(); });
}

std::shared_ptr<BannerAd> SimulatedAds::createBanner() {
    if (!impl_->supported()) return nullptr;
    auto banner = std::make_shared<SimBanner>(impl_->core());
    std::erase_if(impl_->banners, [](auto& w) { return w.expired(); });
    impl_->banners.push_back(banner);
    return banner;
}

bool SimulatedAds::interstitialsSupported() const {
    return impl_->supported();
}

// Handed out even when unsupported, so a caller that skips the check gets an ad that stays silent.
std::shared_ptr<InterstitialAd> SimulatedAds::createInterstitial() {
    return std::make_shared<SimInterstitial>(impl_->core());
}

bool SimulatedAds::rewardedSupported() const {
    return impl_->supported();
}

std::shared_ptr<RewardedAd> SimulatedAds::createRewarded() {
    return std::make_shared<SimRewarded>(impl_->core());
}

}  // namespace km
