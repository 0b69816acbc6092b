// The window host under SDL's offscreen video driver: SDL events in, the game's notices and pixels out.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/stage.hpp"
#include "platform/sdl/desktop_host.hpp"
#include "tests/platform/library_builder.hpp"
#include "tests/support/host_scene.hpp"

namespace km {
namespace {

constexpr std::uint32_t kRed = 0xffd03020;  // 0xAARRGGBB

class HostTest : public ::testing::Test, protected test::HostScene {
protected:
    HostTest() : HostScene(library()) {}

    static const Library& library() {
        static Library lib = [] {
            Library l;
            {
                test::SymbolBuilder b(l, "Button", 1);
                Shape s = test::box(0, 0, 100, 50);
                s.fill.colour.rgba = 0xd03020ff;
                b.layer(test::graphic({s}));
            }
            return l;
        }();
        return lib;
    }

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // SDL's software renderer: drawing through Mesa's GL leaks at exit, which LeakSanitizer would report.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }

    // A 1600x600 window: the design is stretched by 2 across and 1.25 down.
    DesktopHost::Settings wide() {
        DesktopHost::Settings s;
        s.width = 1600, s.height = 600;
        return s;
    }

    // The window's pixels are the picture of the stage as it is now, drawn afresh.
    ::testing::AssertionResult windowShowsTheStage(const DesktopHost& host) {
        SDL_Surface* surface = SDL_GetWindowSurface(host.window());
        if (!surface) return ::testing::AssertionFailure() << SDL_GetError();
        Image picture;
        picture.width = surface->w, picture.height = surface->h;
        Renderer(library()).draw(stage.root(), picture, designToImage(surface->w, surface->h), 0x000000ff);
        std::vector<std::uint32_t> shown(picture.pixels.size());
        SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, shown.data(), surface->w * 4);
        for (std::size_t i = 0; i < shown.size(); ++i)
            if ((shown[i] | 0xff000000u) != picture.pixels[i])
                return ::testing::AssertionFailure() << "pixel " << i % std::size_t(surface->w) << ","
                                                     << i / std::size_t(surface->w) << " differs";
        return ::testing::AssertionSuccess();
    }

    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.which = which;
        } else {
            e.button.x = x, e.button.y = y, e.button.button = button, e.button.which = which;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id, e.tfinger.x = x, e.tfinger.y = y;
        return e;
    }
    static SDL_Event window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    }
    static SDL_Event key(SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
};

TEST_F(HostTest, MouseAndTouchAreOnePointerInDesignCoordinates) {
    DesktopHost host(stage, lifecycle, wide());
    host.turn(0);
    push(mouse(SDL_MOUSEMOTION, 850, 310));
    host.turn(0);
    EXPECT_TRUE(host.handCursorShown());
    push(mouse(SDL_MOUSEBUTTONDOWN, 850, 310));
    push(mouse(SDL_MOUSEBUTTONUP, 850, 310));
    // Not the pointer: the right button, and mouse events that SDL made from a touch.
    push(mouse(SDL_MOUSEBUTTONDOWN, 850, 310, SDL_BUTTON_RIGHT));
    push(mouse(SDL_MOUSEBUTTONUP, 850, 310, SDL_BUTTON_RIGHT));
    push(mouse(SDL_MOUSEBUTTONDOWN, 850, 310, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    push(mouse(SDL_MOUSEBUTTONUP, 850, 310, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    host.turn(0);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(clicks[0].x, 425);
    EXPECT_DOUBLE_EQ(clicks[0].y, 248);

    // Left of the button in the window is left of it in the design too (the stretch is not uniform).
    push(mouse(SDL_MOUSEMOTION, 780, 310));
    push(mouse(SDL_MOUSEBUTTONDOWN, 780, 310));
    push(mouse(SDL_MOUSEBUTTONUP, 780, 310));
    host.turn(0);
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_FALSE(host.handCursorShown());

    // The first finger is the pointer; a second one meanwhile is ignored.
    // A finger's place is a fraction of the window.
    push(finger(SDL_FINGERDOWN, 7, 0.5625f, 0.53125f));
    push(finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));
    push(finger(SDL_FINGERUP, 8, 0.1f, 0.1f));
    push(finger(SDL_FINGERUP, 7, 0.5625f, 0.53125f));
    host.turn(0);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_DOUBLE_EQ(clicks[1].x, 450);
    EXPECT_DOUBLE_EQ(clicks[1].y, 255);
    EXPECT_EQ(presses, 2);  // the mouse and the finger; the press beside the button hit nothing
}

TEST_F(HostTest, DrawsTheStretchedDesignOnlyWhenThePictureChangedAndNotWhileMinimised) {
    DesktopHost host(stage, lifecycle, wide());
    host.turn(0);
    ASSERT_EQ(host.framesDrawn(), 1u);
    const Image& frame = host.lastFrame();
    ASSERT_EQ(frame.width, 1600);
    ASSERT_EQ(frame.height, 600);
    auto at = [&](int x, int y) { return host.lastFrame().at(x, y); };
    // The button covers design 400..500 x 240..290, so window 800..1000 x 300..362.5.
    EXPECT_EQ(at(805, 305), kRed);
    EXPECT_EQ(at(995, 358), kRed);
    EXPECT_NE(at(1005, 330), kRed);
    EXPECT_NE(at(900, 366), kRed);
    EXPECT_NE(at(795, 330), kRed);

    EXPECT_EQ(host.pixelsShown(), 1600 * 600);
    EXPECT_TRUE(windowShowsTheStage(host));

    host.turn(0);
    EXPECT_EQ(host.framesDrawn(), 1u);  // nothing changed: nothing drawn
    button->setX(410);
    host.turn(0);
    EXPECT_EQ(host.framesDrawn(), 2u);
    // Only around the button is drawn and shown again: design 400..510, window 800..1020 and a margin.
    EXPECT_GE(host.pixelsShown(), 220 * 63);
    EXPECT_LT(host.pixelsShown(), 260 * 100);
    EXPECT_EQ(at(1015, 330), kRed);
    EXPECT_NE(at(805, 330), kRed);
    EXPECT_TRUE(windowShowsTheStage(host));

    push(window(SDL_WINDOWEVENT_MINIMIZED));
    host.turn(0);
    button->setX(420);
    host.turn(0);
    EXPECT_EQ(host.framesDrawn(), 2u);
    push(window(SDL_WINDOWEVENT_RESTORED));
    host.turn(0);
    EXPECT_EQ(host.framesDrawn(), 3u);
}

TEST_F(HostTest, FocusAndMinimisingAreTheApplicationsLifecycle) {
    DesktopHost host(stage, lifecycle, wide());
    push(window(SDL_WINDOWEVENT_FOCUS_LOST));
    push(window(SDL_WINDOWEVENT_MINIMIZED));  // already in the background: no second notice
    host.turn(0);
    EXPECT_FALSE(host.foreground());
    push(window(SDL_WINDOWEVENT_RESTORED));
    push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    push(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    host.turn(0);
    EXPECT_EQ(notices, (std::vector<std::string>{"deactivated", "stageActivated", "activated"}));
    EXPECT_TRUE(host.foreground());
    EXPECT_FALSE(lifecycle.exitRequested());
}

TEST_F(HostTest, TheCloseButtonDeactivatesThenExits) {
    std::vector<std::string> order;
    lifecycle.deactivated.connect(owner, "order",
                                  [&] { order.push_back(lifecycle.exitRequested() ? "late" : "saved"); });
    DesktopHost host(stage, lifecycle, wide());
    push(window(SDL_WINDOWEVENT_CLOSE));
    host.turn(0);
    EXPECT_EQ(order, std::vector<std::string>{"saved"});
    EXPECT_TRUE(lifecycle.exitRequested());
}

TEST_F(HostTest, KeysReachTheGameOnceAndTheBackKeyExitsUnlessPrevented) {
    std::vector<Key> keys;
    bool prevent = true;
    lifecycle.keyPressed.connect(owner, "test", [&](KeyEvent& e) {
        keys.push_back(e.key);
        if (prevent) e.preventDefault();
    });
    DesktopHost host(stage, lifecycle, wide());
    push(key(SDLK_ESCAPE));
    push(key(SDLK_ESCAPE, 1));  // held down: the repeats are not presses
    push(key(SDLK_APPLICATION));
    push(key(SDLK_a));
    host.turn(0);
    EXPECT_EQ(keys, (std::vector<Key>{Key::Back, Key::Menu}));
    EXPECT_FALSE(lifecycle.exitRequested());
    prevent = false;
    push(key(SDLK_BACKSPACE));
    host.turn(0);
    EXPECT_TRUE(lifecycle.exitRequested());
}

TEST_F(HostTest, TheTestingAidClosesTheWindowAfterItsTime) {
    DesktopHost::Settings s = wide();
    s.closeAfterMs = 50;
    DesktopHost host(stage, lifecycle, s);
    host.run();
    EXPECT_EQ(notices, (std::vector<std::string>{"deactivated"}));
    EXPECT_TRUE(lifecycle.exitRequested());
    EXPECT_GE(host.framesDrawn(), 1u);
    // The timeline ran on real time meanwhile.
    EXPECT_GE(stage.now(), 50'000);
}

}  // namespace
}  // namespace km
