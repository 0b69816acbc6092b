// The game in a web page: the page's events (pointer, keys, history, visibility, animation frames) become
// the game's pointer, keys and lifecycle notices, real time moves the stage on, and the shared renderer
// draws it into the canvas at the device's pixel density.
//
// [SECTION] pointer: touch, pen and mouse are one finger, mapped from the canvas to the design area
// [SECTION] keys and back: Escape and Backspace are the back key, the history's back gesture too
// [SECTION] lifecycle: a hidden page deactivates, a shown one activates; the game's exit ends the page
// [SECTION] frames: the frame clock of the desktop (stalls count as at most a quarter second), the picture
//           drawn only where it changed, and only those boxes handed to the page
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/display/stage.hpp"
#include "platform/host/frame_clock.hpp"
#include "platform/render/renderer.hpp"
#include "platform/services/services.hpp"
#include "platform/web/page.hpp"

namespace km {

// The game's key for a DOM KeyboardEvent.key, or none.
std::optional<Key> keyForDom(std::string_view key);

class WebHost {
public:
    enum class Phase { Down, Move, Up, Cancel };

    // Times are the page's clock in milliseconds (performance.now()); `nowMs` is the start. `beforeClose`
    // runs once when the game has asked to exit, after the running level was saved.
    WebHost(Stage& stage, Lifecycle& lifecycle, Page& page, double nowMs,
            std::function<void()> beforeClose = {});
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // Arms the back gesture; the game itself tells the lifecycle it was started (the builder's start).
    void start(double nowMs);
    // An animation frame: time moves on, the pending pointer move goes out, the picture is drawn if changed.
    void frame(double nowMs);

    // A pointer event at a point of the canvas in CSS pixels; `mouse` for a mouse's (hover moves included).
    void pointer(Phase phase, int id, bool mouse, double cssX, double cssY, double nowMs);
    // A key pressed on a keyboard.
    void key(std::string_view domKey, double nowMs);
    // The back gesture or button took the page back over the entry of guardBack().
    void back(double nowMs);
    // The page was hidden (another tab or app, the screen off, the page left) or shown again.
    void visibility(bool visible, double nowMs);
    // The canvas lost its pixels (its context was lost and restored): the next frame shows all of it again.
    void canvasLost();
    // Any other notice the game must get on its event thread (the network changed, say).
    void notice(const char* name, const std::function<void()>& fn, double nowMs);

    bool closed() const { return closed_; }
    bool foreground() const { return foreground_; }
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    const Image& lastFrame() const { return image_; }

private:
    void advance(double nowMs);
    void deliver(const std::function<void()>& notify, double nowMs);
    void settle();
    void flushPointerMove();
    Point toDesign(double cssX, double cssY) const;
    void deactivate();
    void updateCursor();
    void draw();

    Stage& stage_;
    Lifecycle& lifecycle_;
    Page& page_;
    std::function<void()> beforeClose_;
    std::unique_ptr<Renderer> renderer_;
    Image image_;
    FrameClock clock_;
    Micros startOffset_;

    CanvasSize size_;
    bool foreground_ = true;
    bool closed_ = false;
    std::optional<int> finger_;  // the pointer that is down; other pointers are ignored until it lifts
    bool mouse_ = false;         // the last pointer was a mouse
    std::optional<Point> pendingMove_;
    bool handShown_ = false;
    int keepAwakeSeen_ = 0;
    bool redraw_ = true;  // the canvas holds nothing of the last frame
    std::uint64_t framesDrawn_ = 0;
};

}  // namespace km
