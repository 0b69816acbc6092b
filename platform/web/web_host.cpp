#include "platform/web/web_host.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace km {
namespace {

constexpr Rgba kBackground = 0x000000ff;

Micros toMicros(double ms) {
    return Micros(std::llround(ms * 1000.0));
}

}  // namespace

std::optional<Key> keyForDom(std::string_view key) {
    if (key == "Escape" || key == "Backspace" || key == "GoBack" || key == "BrowserBack") return Key::Back;
    if (key == "ContextMenu") return Key::Menu;
    if (key == "BrowserSearch") return Key::Search;
    return std::nullopt;
}

WebHost::WebHost(Stage& stage, Lifecycle& lifecycle, Page& page, double nowMs,
                 std::function<void()> beforeClose)
    : stage_(stage),
      lifecycle_(lifecycle),
      page_(page),
      beforeClose_(std::move(beforeClose)),
      renderer_(std::make_unique<Renderer>(stage.library())),
      clock_(toMicros(nowMs)),
      startOffset_(stage.now()) {  // the stage may already have been moved on: time continues from there
    keepAwakeSeen_ = lifecycle_.keepAwakeRequests();
}

WebHost::~WebHost() = default;

void WebHost::advance(double nowMs) {
    stage_.advanceTo(startOffset_ + clock_.advance(toMicros(nowMs)));
}

void WebHost::deliver(const std::function<void()>& notify, double nowMs) {
    if (closed_) return;
    advance(nowMs);
    notify();
    settle();
}

// After every event: the game's requests to the page, and its exit.
void WebHost::settle() {
    if (closed_) return;
    if (lifecycle_.keepAwakeRequests() != keepAwakeSeen_) {
        keepAwakeSeen_ = lifecycle_.keepAwakeRequests();
        page_.keepScreenOn();
    }
    if (lifecycle_.exitRequested()) {
        // As a phone sends the app to the background before it ends it: the running level is saved.
        deactivate();
        closed_ = true;
        if (beforeClose_) beforeClose_();
        page_.setHandCursor(false);
        page_.showClosed();
    }
}

void WebHost::start(double nowMs) {
    page_.guardBack();
    deliver([] {}, nowMs);
}

void WebHost::notice(const char* name, const std::function<void()>& fn, double nowMs) {
    deliver([&] { stage_.dispatch(name, fn); }, nowMs);
}

// [SECTION] pointer

// The design area stretched over the whole canvas on both axes, as over the desktop's window.
Point WebHost::toDesign(double cssX, double cssY) const {
    return {cssX * Stage::kWidth / std::max(1e-9, size_.cssWidth),
            cssY * Stage::kHeight / std::max(1e-9, size_.cssHeight)};
}

void WebHost::flushPointerMove() {
    if (!pendingMove_) return;
    Point p = *pendingMove_;
    pendingMove_.reset();
    stage_.pointerMove(p);
}

void WebHost::pointer(Phase phase, int id, bool mouse, double cssX, double cssY, double nowMs) {
    if (closed_) return;
    if (size_.cssWidth <= 0) size_ = page_.canvasSize();
    Point p = toDesign(cssX, cssY);
    mouse_ = mouse;
    switch (phase) {
        case Phase::Move:
            // Moves between two frames count once (the game reads the pointer per frame); a mouse moves the
            // pointer while no finger is down, for the hand cursor.
            if (finger_ ? *finger_ == id : mouse) pendingMove_ = p;
            updateCursor();
            return;
        case Phase::Down:
            if (finger_) return;
            finger_ = id;
            advance(nowMs);
            flushPointerMove();
            stage_.pointerDown(p);
            break;
        case Phase::Up:
        case Phase::Cancel:
            if (!finger_ || *finger_ != id) return;
            finger_.reset();
            advance(nowMs);
            flushPointerMove();
            // A touch the browser took over (a system gesture) lifts off the stage: it clicks nothing, and a
            // dragged item goes back, but nothing is left pressed.
            stage_.pointerUp(phase == Phase::Up ? p : Point{-1, -1});
            break;
    }
    settle();
    updateCursor();
}

// [SECTION] keys and back

void WebHost::key(std::string_view domKey, double nowMs) {
    if (auto k = keyForDom(domKey)) deliver([&] { lifecycle_.notifyKey(*k); }, nowMs);
}

void WebHost::back(double nowMs) {
    deliver([&] { lifecycle_.notifyKey(Key::Back); }, nowMs);
    // The game kept the back key for itself: the next gesture must come here again.
    if (!closed_) page_.guardBack();
}

// [SECTION] lifecycle

void WebHost::visibility(bool visible, double nowMs) {
    if (closed_ || visible == foreground_) return;
    advance(nowMs);
    if (!visible) {
        deactivate();
    } else {
        foreground_ = true;
        redraw_ = true;
        lifecycle_.notifyActivate();
    }
    settle();
}

void WebHost::deactivate() {
    if (!foreground_) return;
    foreground_ = false;
    lifecycle_.notifyDeactivate();
}

// [SECTION] frames

void WebHost::frame(double nowMs) {
    if (closed_) return;
    advance(nowMs);
    flushPointerMove();
    advance(nowMs);
    settle();
    if (closed_ || !foreground_) return;
    updateCursor();
    draw();
}

void WebHost::updateCursor() {
    bool hand = mouse_ && !finger_ && stage_.handCursorAt(pendingMove_.value_or(stage_.pointer()));
    if (hand == handShown_) return;
    handShown_ = hand;
    page_.setHandCursor(hand);
}

void WebHost::canvasLost() {
    redraw_ = true;
}

void WebHost::draw() {
    CanvasSize size = page_.canvasSize();
    if (size.pixelWidth <= 0 || size.pixelHeight <= 0) return;
    size_ = size;
    image_.width = size.pixelWidth, image_.height = size.pixelHeight;
    // The canvas may have dropped what it showed: all of it is drawn again. A new size draws all anyway.
    if (redraw_) renderer_->invalidate();
    // Drawn at the device's own pixels: the renderer scales the vector content, so text stays sharp.
    std::vector<render::IntRect> boxes =
        renderer_->update(stage_.root(), image_, designToImage(image_.width, image_.height), kBackground);
    if (boxes.empty()) return;
    page_.present(image_, boxes);
    redraw_ = false;
    ++framesDrawn_;
}

}  // namespace km
