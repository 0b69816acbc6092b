// The simulated advertising network: the order and timing of its notices, fill, the overlay that stands in
// for a full-screen ad, and the lifetimes of ad objects and of the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/services/ads_simulated.hpp"
#include "platform/display/stage.hpp"
#include "tests/platform/library_builder.hpp"

namespace km {
namespace {

using Mode = SimulatedAds::Mode;
using Trace = std::vector<std::string>;

// Drives the simulated ad service through a stage whose clock moves only when a test moves it, and
// checks which notices arrive, when and in what order. A test makes a service, creates ad objects
// from it and connects their signals, which append stamped lines to a shared trace. Signals have
// to be connected before time passes the load delay, or their notices are missed. What the player
// would see is read from the service's own queries and from the children that banners and
// full-screen ads add to the stage root.
class AdsTest : public ::testing::Test {
  protected:
    // The fixed 400 ms load delay is what the expected traces are built on: a load at 500 is
    // answered at 900. With the default fill rate of 1.0 the outcome follows from the mode alone;
    // a lower rate makes it depend on the seed.
    std::unique_ptr<SimulatedAds> service(Mode mode, double fillRate = 1.0, std::uint32_t seed = 1) {
        SimulatedAds::Settings s;
        s.mode = mode;
        s.loadDelayMs = 400;
        s.fillRate = fillRate;
        s.seed = seed;
        return std::make_unique<SimulatedAds>(stage, s);
    }
    // Each notice as "<ms since origin> <name>[ <code>]", in the order it arrived.
    std::string stamp() const { return std::to_string(int(stage.nowMs() - origin)) + " "; }
    // The stamp is taken when the returned function runs, not when it is connected, so it shows
    // the arrival time. The name is captured by value because the function outlives the argument.
    std::function<void()> note(const std::string& name) {
        return [this, name] { trace.push_back(stamp() + name); };
    }
    std::function<void(int)> noteCode(const std::string& name) {
        return [this, name](int code) { trace.push_back(stamp() + name + " " + std::to_string(code)); };
    }
    // Interstitials are the one kind whose failedToShow is connected, so a refused show() of a
    // rewarded ad leaves no line in the trace. The if constexpr branches are dropped at compile
    // time for the kinds they exclude, so a banner needs neither shown nor dismissed.
    template <class Ad>
    void record(Ad& ad) {
        ad.loaded.connect(owner, "test", note("loaded"));
        ad.error.connect(owner, "test", noteCode("error"));
        if constexpr (!std::is_same_v<Ad, BannerAd>) {
            ad.shown.connect(owner, "test", note("shown"));
            ad.dismissed.connect(owner, "test", note("dismissed"));
        }
        if constexpr (std::is_same_v<Ad, InterstitialAd>)
            ad.failedToShow.connect(owner, "test", noteCode("failedToShow"));
    }
    // The time counts from origin and is converted to microseconds: with origin 2000, at(399)
    // moves the stage to 2399000. It is a target, not a step, so the calls within a test go
    // upwards.
    void at(double ms) { stage.advanceTo(Micros((origin + ms) * 1000)); }
    void clickAt(Point p) {
        stage.pointerDown(p);
        stage.pointerUp(p);
    }
    static Point centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

    Library lib;
    // Members are destroyed in reverse order, so the owner of the connections goes before the
    // trace they write to, and the stage before the library it was built with.
    Stage stage{lib};
    Trace trace;
    double origin = 0;
    Owner owner;
};

// The same script for every kind: load at 0, show at 500, the player closes at 600.
TEST_F(AdsTest, NoticesComeInTheOrderOfANetworkForEachKindWithAndWithoutFill) {
    enum class Kind { Banner, Interstitial, Rewarded };
    struct Case {
        Kind kind;
        Mode mode;
        Trace expected;
    };
    // Code 3 stands for a load that found no ad, and also for an interstitial shown without one.
    // The rewarded case without fill ends at its error because its refused show() is not traced.
    const Case cases[] = {
        {Kind::Banner, Mode::Fill, {"400 loaded"}},
        {Kind::Banner, Mode::NoFill, {"400 error 3"}},
        {Kind::Interstitial, Mode::Fill, {"400 loaded", "500 shown", "600 dismissed"}},
        {Kind::Interstitial, Mode::NoFill, {"400 error 3", "500 failedToShow 3"}},
        {Kind::Rewarded, Mode::Fill, {"400 loaded", "500 shown", "600 dismissed"}},
        {Kind::Rewarded, Mode::NoFill, {"400 error 3"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(int(c.kind) * 2 + int(c.mode));
        trace.clear();
        // The stage clock runs on from case to case, so the origin moves with it. A case that
        // starts at stage time 2000 gets its answer at 2400 and still records it as 400.
        origin = stage.nowMs();
        auto ads = service(c.mode);
        // One of the three handles is set per case and the others stay null, which the steps after
        // the switch use to pick the right call. A banner keeps the default isLoaded, which
        // answers false.
        std::shared_ptr<BannerAd> banner;
        std::shared_ptr<InterstitialAd> interstitial;
        std::shared_ptr<RewardedAd> rewarded;
        std::function<bool()> isLoaded = [] { return false; };
        switch (c.kind) {
            case Kind::Banner:
                banner = ads->createBanner();
                record(*banner);
                banner->load();
                break;
            case Kind::Interstitial:
                interstitial = ads->createInterstitial();
                record(*interstitial);
                interstitial->load();
                isLoaded = [&] { return interstitial->isLoaded(); };
                break;
            case Kind::Rewarded:
                rewarded = ads->createRewarded();
                record(*rewarded);
                rewarded->load();
                isLoaded = [&] { return rewarded->isLoaded(); };
                break;
        }
        // One millisecond before the delay ends nothing may have arrived; by 500 the answer is in.
        at(399);
        EXPECT_TRUE(trace.empty());
        at(500);
        bool fill = c.mode == Mode::Fill;
        EXPECT_EQ(isLoaded(), fill && !banner);
        EXPECT_FALSE(ads->bannerVisible() || ads->fullScreenUp()) << "nothing goes up before show()";
        size_t before = trace.size();
        // The show runs as one stage event and the trace is measured straight after it, so a
        // notice sent from inside show() would be caught. Time stands still until the next at(),
        // which is why the notice that follows is still stamped 500.
        stage.dispatch("show", [&] {
            if (banner) banner->show();
            if (interstitial) interstitial->show();
            if (rewarded) rewarded->show();
        });
        EXPECT_EQ(trace.size(), before) << "notices arrive as events of their own, after the call";
        EXPECT_EQ(ads->bannerVisible(), fill && banner);
        EXPECT_EQ(ads->fullScreenUp(), fill && !banner);
        EXPECT_FALSE(isLoaded()) << "a shown ad is used up";
        at(600);
        // closeAd() reports whether a full-screen ad was up, so it is false for banners and for
        // cases without fill. The advance to 2000 then leaves room for any stray notice to show up
        // in the trace.
        EXPECT_EQ(ads->closeAd(), fill && !banner);
        EXPECT_FALSE(ads->fullScreenUp());
        at(2000);
        EXPECT_EQ(trace, c.expected);
    }
}

TEST_F(AdsTest, ABannerShownBeforeItsAdArrivesGoesUpAtTheBottomCentreWhenItFills) {
    auto ads = service(Mode::Fill);
    auto banner = ads->createBanner();
    banner->setAdUnit("unit");
    banner->useAdaptiveSize();
    banner->placeBottomCentre();
    banner->load();
    // The request to show is remembered while the load is under way, so the strip appears at 400
    // without a second show().
    banner->show();
    at(399);
    EXPECT_FALSE(ads->bannerVisible());
    at(400);
    ASSERT_TRUE(ads->bannerVisible());
    EXPECT_EQ(ads->shownCount("banner"), 1);

    // The stage root holds nothing else here, so its last child is the banner's strip.
    Clip& strip = *stage.root().children().back();
    auto box = strip.bounds();
    ASSERT_TRUE(box);
    // On the 800 by 480 stage a 320 by 50 strip is centred at x = (800 - 320) / 2 = 240 and
    // touches the bottom at y = 480 - 50 = 430.
    EXPECT_DOUBLE_EQ(box->x, 240);
    EXPECT_DOUBLE_EQ(box->y, 430);
    EXPECT_DOUBLE_EQ(box->w, 320);
    EXPECT_DOUBLE_EQ(box->h, 50);
    bool labelled = false;
    for (auto& s : *strip.shapes()) labelled |= s.kind == Shape::Kind::Text && s.text == "Simulated banner";
    EXPECT_TRUE(labelled);

    // Loading again keeps the strip up and does not count as a new showing.
    banner->load();
    // The second load began at 400 and is answered at 800, so the checks at 900 see the strip
    // after its refill.
    at(900);
    EXPECT_TRUE(ads->bannerVisible());
    EXPECT_EQ(ads->shownCount("banner"), 1);

    // destroy() takes the strip down at once. The load made afterwards would have been answered by
    // 1300, well before the check at 2000.
    banner->destroy();
    EXPECT_FALSE(ads->bannerVisible());
    EXPECT_EQ(stage.root().numChildren(), 0);
    banner->show();
    banner->load();
    at(2000);
    EXPECT_FALSE(ads->bannerVisible()) << "a destroyed banner takes no more calls";
}

TEST_F(AdsTest, UnsupportedSendsNothing) {
    auto ads = service(Mode::Unsupported);
    EXPECT_FALSE(ads->isSupported());
    EXPECT_FALSE(ads->supportsAdMob());
    EXPECT_FALSE(ads->interstitialsSupported());
    EXPECT_FALSE(ads->rewardedSupported());
    // Banners differ from the other kinds here: creation gives null, while interstitials and
    // rewarded ads are still real objects whose calls have no effect.
    EXPECT_EQ(ads->createBanner(), nullptr);
    ads->initialised.connect(owner, "test", note("initialised"));
    ads->setupAdMob();
    ads->initialise();
    auto interstitial = ads->createInterstitial();
    auto rewarded = ads->createRewarded();
    record(*interstitial);
    record(*rewarded);
    interstitial->load();
    rewarded->load();
    at(1000);
    interstitial->show();
    rewarded->show();
    at(3000);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(ads->fullScreenUp());
    EXPECT_EQ(stage.root().numChildren(), 0);
}

TEST_F(AdsTest, InitialiseAnswersAfterTheLoadDelayAndLoadsUnderWayKeepTheirMode) {
    auto ads = service(Mode::Fill);
    ads->initialised.connect(owner, "test", note("initialised"));
    ads->setupAdMob();
    ads->initialise();
    auto interstitial = ads->createInterstitial();
    record(*interstitial);
    interstitial->load();
    at(100);
    // The mode is read when a load starts. The load made at 0 still fills at 400 although the mode
    // changes at 100, and the one made at 500 gets its error at 900.
    ads->setMode(Mode::NoFill);
    EXPECT_EQ(ads->mode(), Mode::NoFill);
    at(500);
    // This load replaces an ad that was loaded but not shown, so its failure leaves the object
    // empty.
    interstitial->load();
    at(1000);
    EXPECT_EQ(trace, (Trace{"400 initialised", "400 loaded", "900 error 3"}));
    EXPECT_FALSE(interstitial->isLoaded()) << "a load that found nothing leaves no ad behind";
}

TEST_F(AdsTest, ShowWithoutALoadFailsToShow) {
    auto ads = service(Mode::Fill);
    auto interstitial = ads->createInterstitial();
    auto rewarded = ads->createRewarded();
    record(*interstitial);
    record(*rewarded);
    interstitial->show();
    rewarded->show();
    interstitial->load();
    at(200);
    // A refused show() does not disturb the load under way, which still arrives at 400.
    interstitial->show();  // still loading
    at(1000);
    EXPECT_EQ(trace, (Trace{"0 failedToShow 3", "200 failedToShow 3", "400 loaded"}));
    EXPECT_FALSE(ads->fullScreenUp());
    EXPECT_EQ(ads->shownCount("interstitial"), 0);
    EXPECT_EQ(ads->shownCount("rewarded"), 0);
}

TEST_F(AdsTest, TheOverlayTakesThePressesMeantForTheGameAndItsCloseButtonDismisses) {
    // The game: a main timeline with a full-stage clip that counts presses.
    auto main = std::make_shared<Clip>(stage, nullptr, "main", std::map<std::string, std::string>{});
    auto room = std::make_shared<Clip>(stage, nullptr, "room", std::map<std::string, std::string>{});
    room->setShapes(
        std::make_shared<const std::vector<Shape>>(std::vector<Shape>{test::box(0, 0, 800, 480)}));
    main->addChild(room);
    stage.root().addChild(main);
    int gamePresses = 0;
    room->on(PointerType::Press, "count", owner, [&](const PointerEvent&) { ++gamePresses; });

    auto ads = service(Mode::Fill);
    auto interstitial = ads->createInterstitial();
    record(*interstitial);
    interstitial->load();
    at(400);
    interstitial->show();
    ASSERT_TRUE(ads->fullScreenUp());
    EXPECT_EQ(ads->shownCount("interstitial"), 1);

    // The overlay is added to the root after the main timeline, which makes it the last child and
    // puts it on top.
    Clip& overlay = *stage.root().children().back();
    auto box = overlay.bounds();
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->x, 0);
    EXPECT_DOUBLE_EQ(box->y, 0);
    EXPECT_DOUBLE_EQ(box->w, 800);
    EXPECT_DOUBLE_EQ(box->h, 480);
    for (Point p : {Point{5, 5}, Point{400, 240}, Point{795, 475}}) clickAt(p);
    EXPECT_EQ(gamePresses, 0);
    EXPECT_TRUE(ads->fullScreenUp()) << "only the close button closes the ad";

    // The game's input gate does not reach the ad: the player can close it while the game's input is shut.
    main->setMouseChildren(false);
    ClipPtr button = overlay.child("closeButton");
    ASSERT_TRUE(button);
    Point press = centre(*button->bounds());
    EXPECT_TRUE(stage.handCursorAt(press));
    clickAt(press);
    EXPECT_FALSE(ads->fullScreenUp());
    EXPECT_FALSE(ads->closeAd()) << "nothing is up any more";
    // The ad was shown and closed with the clock standing at 400, so both notices carry that stamp
    // and their order is what tells them apart.
    at(500);
    EXPECT_EQ(trace, (Trace{"400 loaded", "400 shown", "400 dismissed"}));

    // The same press that was swallowed before now counts, which shows that the overlay is gone
    // and that the room was able to receive presses all along.
    main->setMouseChildren(true);
    clickAt({400, 240});
    EXPECT_EQ(gamePresses, 1);
}

TEST_F(AdsTest, OneFullScreenAdAtATimeAndTheBannerStaysBelowIt) {
    auto ads = service(Mode::Fill);
    auto first = ads->createInterstitial();
    auto second = ads->createInterstitial();
    auto rewarded = ads->createRewarded();
    auto banner = ads->createBanner();
    record(*second);
    record(*rewarded);
    first->load();
    second->load();
    rewarded->load();
    at(400);
    // Clears the two loaded notices, so the trace holds just what the competing shows cause.
    trace.clear();
    first->show();
    second->show();
    rewarded->show();
    banner->load();
    banner->show();
    at(800);
    // Code 1 means another full-screen ad is up, unlike code 3 for having no ad. The rewarded ad
    // is refused as well, but that leaves no line.
    EXPECT_EQ(trace, (Trace{"400 failedToShow 1"}));
    EXPECT_TRUE(second->isLoaded() && rewarded->isLoaded()) << "an ad that could not go up is still there";
    ASSERT_TRUE(ads->bannerVisible());
    // The banner's strip goes up after the overlay, yet the overlay must remain the last child so
    // that it stays on top.
    EXPECT_EQ(stage.root().children().back()->name(), "simulatedAd");

    ads->closeAd();
    // The refused ad needs no new load once the screen is free. The count of 2 is the first ad and
    // this one; the refused attempt was not counted.
    second->show();
    EXPECT_EQ(ads->shownCount("interstitial"), 2);
}

TEST_F(AdsTest, ALoadUnderWayRestartsAndNoticesStopWithTheObject) {
    auto ads = service(Mode::Fill);
    auto restarted = ads->createInterstitial();
    record(*restarted);
    restarted->load();
    at(300);
    // Restarting at 300 drops the answer due at 400 and sets a new one for 700, so two calls give
    // a single notice.
    restarted->load();
    at(2000);
    EXPECT_EQ(trace, (Trace{"700 loaded"}));

    // Destroyed while loading, destroyed while shown, dropped while loading: nothing more arrives.
    trace.clear();
    auto destroyed = ads->createInterstitial();
    record(*destroyed);
    destroyed->load();
    at(2100);
    destroyed->destroy();
    EXPECT_FALSE(destroyed->isLoaded());
    // Had this call after destroy() taken effect, it would add a second loaded line at 2500, next
    // to the one expected from the ad below.
    destroyed->load();
    destroyed->show();

    auto shownThenDestroyed = ads->createInterstitial();
    record(*shownThenDestroyed);
    shownThenDestroyed->load();
    at(2600);
    shownThenDestroyed->show();
    // The destroy comes before the shown notice has been delivered, so that pending notice is
    // dropped too, while the overlay itself stays up until it is closed.
    shownThenDestroyed->destroy();
    EXPECT_TRUE(ads->closeAd()) << "the player can still close the ad that is up";

    int droppedNotices = 0;
    {
        auto dropped = ads->createRewarded();
        dropped->loaded.connect(owner, "test", [&] { ++droppedNotices; });
        // The answer would be due at 3000, but the last reference goes at the end of this block.
        // The counter sits outside the block so that it outlives the ad.
        dropped->load();
    }
    auto droppedBanner = ads->createBanner();
    droppedBanner->load();
    droppedBanner->show();
    at(3000);
    ASSERT_TRUE(ads->bannerVisible());
    droppedBanner.reset();
    EXPECT_FALSE(ads->bannerVisible());
    EXPECT_EQ(stage.root().numChildren(), 0) << "a dropped banner takes its strip with it";
    at(5000);
    EXPECT_EQ(trace, (Trace{"2500 loaded"})) << "no shown or dismissed after the destroy";
    EXPECT_EQ(droppedNotices, 0);
}

TEST_F(AdsTest, NothingRunsAfterTheServiceIsGone) {
    auto ads = service(Mode::Fill);
    ads->initialised.connect(owner, "test", note("initialised"));
    ads->initialise();
    auto interstitial = ads->createInterstitial();
    auto banner = ads->createBanner();
    record(*interstitial);
    interstitial->load();
    banner->load();
    banner->show();
    at(400);
    // Starts a load that is still pending when the service goes, so its answer at 800 must be
    // cancelled.
    interstitial->load();
    ads.reset();
    EXPECT_EQ(stage.root().numChildren(), 0) << "the banner strip goes with the service";
    // Ad objects may outlive their service; their calls then do nothing and add no notice.
    interstitial->load();
    interstitial->show();
    banner->show();
    banner->destroy();
    at(2000);
    EXPECT_EQ(trace, (Trace{"400 initialised", "400 loaded"}));
}

TEST_F(AdsTest, AFillRateGivesAReproducibleMixForASeed) {
    // Each run makes a fresh service, so the seed alone decides its outcomes. The clock is stepped
    // by 400 ms instead of set, because the runs share one stage and the second begins 40 * 400 =
    // 16000 ms after the first.
    auto outcomes = [this](std::uint32_t seed) {
        auto ads = service(Mode::Fill, 0.5, seed);
        auto interstitial = ads->createInterstitial();
        std::string out;
        interstitial->loaded.connect(owner, "test", [&] { out += 'F'; });
        interstitial->error.connect(owner, "test", [&](int) { out += '-'; });
        for (int i = 0; i < 40; ++i) {
            interstitial->load();
            stage.advanceMs(400);
        }
        return out;
    };
    std::string first = outcomes(7);
    // One character per load, so a length of 40 means that no load went unanswered or was answered
    // twice.
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(outcomes(7), first);
    EXPECT_NE(outcomes(8), first);
    auto fills = std::count(first.begin(), first.end(), 'F');
    // A rate of 0.5 gives about 20 fills in 40 loads. The bounds are wide, and since the seed is
    // fixed the result does not vary between runs.
    EXPECT_GT(fills, 8) << first;
    EXPECT_LT(fills, 32) << first;
}

}  // namespace
}  // namespace km
