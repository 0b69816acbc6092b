// The web host against a recording page: the page's events in, the game's pointer, keys, notices and
// frames out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display/stage.hpp"
#include "platform/web/web_host.hpp"
#include "tests/platform/library_builder.hpp"
#include "tests/support/host_scene.hpp"

namespace km {
namespace {

// A canvas that, as the browser's, keeps its pixels between frames and takes the boxes of each frame over
// them; a new size leaves it blank.
class RecordingPage : public Page {
public:
    static constexpr std::uint32_t kBlank = 0x00ff00ffu;  // no colour of the test's pictures

    CanvasSize size{400, 240, 800, 480};  // a phone's canvas at pixel density 2
    Image canvas;
    std::vector<std::vector<render::IntRect>> presented;  // the boxes of every frame presented
    std::vector<bool> cursors;
    int guards = 0, closedShown = 0, screenOn = 0;

    CanvasSize canvasSize() override { return size; }
    void present(const Image& frame, const std::vector<render::IntRect>& boxes) override {
        presented.push_back(boxes);
        if (canvas.width != frame.width || canvas.height != frame.height) {
            canvas.width = frame.width, canvas.height = frame.height;
            blank();
        }
        for (const render::IntRect& b : boxes) {
            ASSERT_FALSE(b.empty());
            ASSERT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= frame.width && b.y1 <= frame.height);
            for (int y = b.y0; y < b.y1; ++y)
                for (int x = b.x0; x < b.x1; ++x) canvas.pixels[index(x, y)] = frame.at(x, y);
        }
    }
    // Forgets what the canvas showed, as a lost context does.
    void blank() { canvas.pixels.assign(std::size_t(canvas.width) * std::size_t(canvas.height), kBlank); }
    std::size_t index(int x, int y) const {
        return std::size_t(y) * std::size_t(canvas.width) + std::size_t(x);
    }
    // Whether the last frame presented was one box over the whole canvas.
    bool presentedWhole() const {
        return presented.back() == std::vector<render::IntRect>{{0, 0, canvas.width, canvas.height}};
    }
    void setHandCursor(bool hand) override { cursors.push_back(hand); }
    void guardBack() override { ++guards; }
    void showClosed() override { ++closedShown; }
    void keepScreenOn() override { ++screenOn; }
};

class WebHostTest : public ::testing::Test, protected test::HostScene {
protected:
    using Phase = WebHost::Phase;

    WebHostTest() : HostScene(library()) {}

    static const Library& library() {
        static Library lib = [] {
            Library l;
            test::SymbolBuilder b(l, "Button", 1);
            Shape s = test::box(0, 0, 100, 50);
            s.fill.colour.rgba = 0xd03020ff;
            b.layer(test::graphic({s}));
            Shape d = test::box(0, 0, 60, 60);
            d.fill.colour.rgba = 0x3080d0ff;
            test::SymbolBuilder(l, "Dot", 1).layer(test::graphic({d}));
            // A dot that slides over the button, turning and fading, and starts over every 30 frames.
            Placement dot = test::instance("dot", "Dot", 1, 30, 0, 100);
            dot.keys[0].rotation = 0, dot.keys[0].alpha = 1;
            Keyframe end;
            end.frame = 30, end.x = 600, end.y = 300, end.rotation = 90, end.alpha = 0.4;
            dot.keys.push_back(end);
            test::SymbolBuilder(l, "Spinner", 30).layer(dot);
            return l;
        }();
        return lib;
    }

    WebHost& host() {
        if (!host_) {
            host_ = std::make_unique<WebHost>(stage, lifecycle, page, 1000.0, [&] { ++beforeClose; });
            host_->start(1000);
        }
        return *host_;
    }
    // A tap at a point of the canvas in CSS pixels.
    void tap(double x, double y, int id = 1, double at = 1100) {
        host().pointer(Phase::Down, id, false, x, y, at);
        host().pointer(Phase::Up, id, false, x, y, at + 50);
    }

    RecordingPage page;
    int beforeClose = 0;
    std::unique_ptr<WebHost> host_;
};

TEST_F(WebHostTest, TouchAndMouseAreOneFingerInDesignCoordinatesOfTheWholeCanvas) {
    tap(225, 132);  // CSS pixels of a 400x240 canvas: design (450, 264)
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(clicks[0].x, 450);
    EXPECT_DOUBLE_EQ(clicks[0].y, 264);

    // A second finger while the first is down is no pointer of the game; nor is its lifting.
    host().pointer(Phase::Down, 1, false, 225, 132, 1200);
    host().pointer(Phase::Down, 2, false, 10, 10, 1210);
    host().pointer(Phase::Up, 2, false, 10, 10, 1220);
    EXPECT_EQ(presses, 2);
    host().pointer(Phase::Up, 1, false, 225, 132, 1230);
    EXPECT_EQ(clicks.size(), 2u);

    // Moves go out once a frame, the last one; the mouse clicks as a finger does.
    host().pointer(Phase::Move, 7, true, 10, 10, 1300);
    host().pointer(Phase::Move, 7, true, 100, 50, 1310);
    EXPECT_EQ(stage.pointer().x, 450);
    host().frame(1320);
    EXPECT_DOUBLE_EQ(stage.pointer().x, 200);
    EXPECT_DOUBLE_EQ(stage.pointer().y, 100);
    host().pointer(Phase::Down, 7, true, 210, 125, 1400);
    host().pointer(Phase::Up, 7, true, 210, 125, 1410);
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(WebHostTest, ATouchTheBrowserCancelsClicksNothingAndLeavesNothingPressed) {
    host().pointer(Phase::Down, 1, false, 225, 132, 1100);
    host().pointer(Phase::Cancel, 1, false, 225, 132, 1150);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(clicks.empty());
    tap(225, 132, 2, 1200);  // the next finger is the pointer
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(WebHostTest, TheHandCursorShowsOverHandObjectsForTheMouseOnly) {
    host().pointer(Phase::Move, 1, true, 225, 132, 1100);
    host().pointer(Phase::Move, 1, true, 10, 10, 1150);
    host().pointer(Phase::Down, 2, false, 225, 132, 1200);  // a finger over it: no cursor to show
    EXPECT_EQ(page.cursors, (std::vector<bool>{true, false}));
}

TEST_F(WebHostTest, HidingAndShowingThePageDeactivateAndActivateOnce) {
    host();
    host().visibility(false, 1100);
    host().visibility(false, 1150);  // visibilitychange and then pagehide
    EXPECT_FALSE(host().foreground());
    host().visibility(true, 1200);
    EXPECT_EQ(notices, (std::vector<std::string>{"deactivated", "stageActivated", "activated"}));
}

TEST_F(WebHostTest, TheBackGestureAndEscapeAreTheBackKeyWhichEndsThePageUnlessTheGameKeepsIt) {
    bool keep = true;
    int backs = 0;
    lifecycle.keyPressed.connect(owner, "test", [&](KeyEvent& e) {
        backs += e.key == Key::Back;
        if (keep) e.preventDefault();
    });
    host();
    EXPECT_EQ(page.guards, 1);  // armed at the start
    host().back(1100);
    EXPECT_EQ(page.guards, 2);  // the game kept it: armed again
    host().key("Escape", 1200);
    host().key("a", 1250);
    EXPECT_EQ(backs, 2);
    EXPECT_FALSE(host().closed());

    keep = false;
    host().back(1300);
    EXPECT_TRUE(host().closed());
    EXPECT_EQ(page.guards, 2);
    EXPECT_EQ(page.closedShown, 1);
    EXPECT_EQ(beforeClose, 1);
    EXPECT_EQ(notices.back(), "deactivated");  // the running level is saved before the page ends
    tap(225, 132);
    host().back(1400);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(backs, 3);
}

TEST_F(WebHostTest, DomKeysOfTheGame) {
    struct Case {
        const char* dom;
        std::optional<Key> key;
    } cases[] = {{"Escape", Key::Back},      {"Backspace", Key::Back},       {"BrowserBack", Key::Back},
                 {"ContextMenu", Key::Menu}, {"BrowserSearch", Key::Search}, {"Enter", std::nullopt},
                 {"", std::nullopt}};
    for (auto& c : cases) EXPECT_EQ(keyForDom(c.dom), c.key) << c.dom;
}

TEST_F(WebHostTest, FramesAreDrawnAtTheDevicesPixelsOnlyWhereThePictureChanged) {
    host().frame(1000);
    ASSERT_EQ(page.presented.size(), 1u);
    EXPECT_TRUE(page.presentedWhole());
    EXPECT_EQ(page.canvas.width, 800);
    EXPECT_EQ(page.canvas.height, 480);
    EXPECT_EQ(page.canvas.at(450, 265) & 0xffffffu, 0xd03020u);  // the button
    host().frame(1033);
    host().frame(1066);
    EXPECT_EQ(page.presented.size(), 1u);  // nothing changed: nothing presented

    button->setPosition(0, 0);
    host().frame(1100);
    ASSERT_EQ(page.presented.size(), 2u);
    EXPECT_FALSE(page.presentedWhole());  // where the button was and where it is now
    EXPECT_EQ(page.canvas.at(50, 25) & 0xffffffu, 0xd03020u);
    EXPECT_EQ(page.canvas.at(450, 265) & 0xffffffu, 0u);
    page.size = {300, 500, 900, 1500};  // turned to portrait at pixel density 3
    host().frame(1133);
    ASSERT_EQ(page.presented.size(), 3u);
    EXPECT_TRUE(page.presentedWhole());
    EXPECT_EQ(page.canvas.width, 900);
    EXPECT_EQ(page.canvas.height, 1500);

    host().visibility(false, 1200);
    button->setPosition(100, 100);
    host().frame(1233);
    EXPECT_EQ(page.presented.size(), 3u);  // a hidden page draws nothing
}

// After every frame the canvas holds, pixel for pixel, the picture that a full redraw makes: while dots
// slide, turn and fade over the button, and after each thing that may have cleared the canvas.
TEST_F(WebHostTest, FramesPresentedBoxByBoxAreTheWholePicture) {
    // Two dots that go opposite ways, so that most frames change in two places apart.
    stage.root().addChild(stage.create("Spinner", "spinner"));
    ClipPtr mirrored = stage.create("Spinner", "mirrored");
    mirrored->setScaleX(-1);
    mirrored->setX(800);
    stage.root().addChild(mirrored);
    Renderer full(library());
    Image whole;
    double now = 1000;
    int partial = 0;
    auto expectWholePicture = [&](const std::string& when) {
        whole.width = page.canvas.width, whole.height = page.canvas.height;
        full.draw(stage.root(), whole, designToImage(whole.width, whole.height));
        EXPECT_TRUE(page.canvas.pixels == whole.pixels) << when;
    };
    auto play = [&](int frames, const std::string& after) {
        for (int i = 0; i < frames; ++i) {
            std::size_t presented = page.presented.size();
            host().frame(now += 33);
            ASSERT_EQ(page.presented.size(), presented + 1) << "the dots move every frame";
            if (!page.presentedWhole()) ++partial;
            expectWholePicture(after + ", frame " + std::to_string(i));
        }
    };
    play(20, "animating");

    struct {
        const char* what;
        std::function<void()> clear;
    } cases[] = {
        {"resized",
         [&] {
             page.size = {457.5, 206, 915, 412};
         }},  // a new size leaves the canvas blank
        {"back in the foreground",
         [&] {
             host().visibility(false, now);
             page.blank();
             host().visibility(true, now);
         }},
        {"lost",
         [&] {
             page.blank();
             host().canvasLost();
         }},
    };
    for (auto& c : cases) {
        c.clear();
        host().frame(now += 33);
        EXPECT_TRUE(page.presentedWhole()) << c.what;
        expectWholePicture(c.what);
        play(10, c.what);
    }
    EXPECT_GT(partial, 35) << "frames of the animation present only what changed";
}

TEST_F(WebHostTest, TimeFollowsThePageClockButAStallCountsAsAQuarterSecond) {
    host().frame(1000);
    Micros start = stage.now();
    host().frame(1200);
    EXPECT_EQ(stage.now() - start, 200'000);
    host().frame(3'601'200);  // an hour in the background
    EXPECT_EQ(stage.now() - start, 200'000 + FrameClock::kMaxStep);
}

TEST_F(WebHostTest, AKeepAwakeRequestKeepsTheScreenOn) {
    host();
    lifecycle.keepAwake();
    host().frame(1100);
    host().frame(1133);
    EXPECT_EQ(page.screenOn, 1);
}

}  // namespace
}  // namespace km
