// The desktop program's window: it turns SDL's events into the game's pointer, keys and lifecycle notices,
// moves the stage on with real time and draws it with the shared renderer.
//
// [SECTION] pointer: mouse and touch are one pointer, mapped from the window to the design area
// [SECTION] keys: the game's keys (keys.hpp) and F11 for fullscreen
// [SECTION] lifecycle: focus loss or minimising deactivates; focus regained activates; the close button
//           deactivates and exits
// [SECTION] pacing: the loop sleeps until the next frame tick or input; drawing is skipped while minimised
//           and while the picture has not changed
// [SECTION] drawing: the renderer brings the frame up to date where it changed, and only those boxes are
//           copied to SDL's window surface and shown (no GPU context: a software GL driver would cost more
//           memory and time than the whole game)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/stage.hpp"
#include "platform/host/frame_clock.hpp"
#include "platform/render/renderer.hpp"
#include "platform/services/services.hpp"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;
union SDL_Event;

namespace km {

class DesktopHost {
public:
    struct Settings {
        std::string title = "Kestrelmoor";
        int width = 1200, height = 720;
        bool fullscreen = false;
        // Testing aid: the window is closed (as with its close button) this long after the first drawn frame.
        std::optional<double> closeAfterMs;
        // Told of every input before the game gets it (the recorder of --record); may be null.
        InputWatcher* watcher = nullptr;
    };

    // Opens the window; throws std::runtime_error when SDL cannot make one.
    DesktopHost(Stage& stage, Lifecycle& lifecycle, Settings settings);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Runs until the game asks to exit (the game announces its own start: Game::start).
    void run();
    // One turn of the loop: waits for input or the next frame tick (at most `maxWaitMs`), delivers the input,
    // moves the stage to the present and draws when the picture changed.
    void turn(int maxWaitMs);

    void setFullscreen(bool on);
    bool fullscreen() const;
    bool foreground() const { return foreground_; }
    bool handCursorShown() const { return handShown_; }
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    SDL_Window* window() const { return window_; }
    // How frames reach the screen.
    std::string rendererName() const;
    // The last drawn frame, in window pixels.
    const Image& lastFrame() const;
    // The pixels shown when the last frame was drawn: those of the window, or all of it for a full copy.
    std::int64_t pixelsShown() const { return pixelsShown_; }

private:
    // [SECTION] events
    void handle(const SDL_Event& e);
    void handleWindowEvent(const SDL_Event& e);
    void flushPointerMove();
    Point toDesign(int x, int y) const;
    // Each input goes to the game as an event of its own: the watcher is told, the game takes it, and what
    // it posted runs before the next input (as in the scenario runner, so that a recording replays alike).
    void pointer(void (InputWatcher::*tell)(Point), void (Stage::*give)(Point), Point p);
    void pressKey(Key key);
    void settle();
    // [SECTION] lifecycle
    void deactivate();
    void activate();
    void close();
    // [SECTION] drawing
    void updateCursor();
    void draw();
    void drawAhead();
    void showAhead();
    void frameDrawn();
    bool show(const std::vector<render::IntRect>& boxes);
    static bool drawsInPlace(const SDL_Surface* surface);
    Micros realNow() const;

    Stage& stage_;
    Lifecycle& lifecycle_;
    Settings settings_;
    SDL_Window* window_ = nullptr;
    SDL_Cursor* arrow_ = nullptr;
    SDL_Cursor* hand_ = nullptr;
    bool handShown_ = false;
    std::unique_ptr<Renderer> renderer_;
    mutable Image image_;  // the frame, where the window's pixels cannot hold it (see drawsInPlace)

    std::uint64_t startCounter_ = 0;
    Micros startOffset_ = 0;
    FrameClock clock_;
    bool foreground_ = true;
    bool minimised_ = false;
    bool mouseInside_ = false;
    std::optional<Point> pendingMove_;
    std::optional<std::int64_t> finger_;  // the touch that is the pointer; further fingers are ignored
    int keepAwakeSeen_ = 0;
    bool reshow_ = false;  // what the window showed was lost: all of the frame is shown again
    std::uint64_t framesDrawn_ = 0;
    std::int64_t pixelsShown_ = 0;
    std::optional<Micros> closeAt_;
};

}  // namespace km
