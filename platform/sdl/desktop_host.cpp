#include "platform/sdl/desktop_host.hpp"

#include <SDL.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/host/view.hpp"
#include "platform/sdl/keys.hpp"

namespace km {
namespace {

constexpr Rgba kBackground = 0x000000ff;

std::runtime_error sdlError(const std::string& what) {
    return std::runtime_error(what + ": " + SDL_GetError());
}

// The game takes no typed text, so the input method SDL opens on X needs no compose table: reading the
// locale's (thousands of lines) was a sixth of the time to the first frame. Only while the window opens, so
// that the programs the game opens (the browser) see the variable as the user left it.
class NoComposeTable {
public:
    NoComposeTable() : set_(!std::getenv(kName)) {
        if (set_) setenv(kName, "/dev/null", 1);
    }
    ~NoComposeTable() {
        if (set_) unsetenv(kName);
    }

private:
    static constexpr const char* kName = "XCOMPOSEFILE";
    bool set_;  // a table the user chose is left to them
};

}  // namespace

DesktopHost::DesktopHost(Stage& stage, Lifecycle& lifecycle, Settings settings)
    : stage_(stage), lifecycle_(lifecycle), settings_(std::move(settings)), clock_(0) {
    // Touch and mouse are one pointer: SDL must not copy either into the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The tap that brings the window to the front is a tap of the game, as on a phone.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, settings_.title.c_str());
    // Large buffers (a blur of a big shadow) are mapped on their own, so that they go back to the system when
    // freed rather than staying in the heap.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
    // The window's own pixels, not a texture through a GL context that SDL would otherwise make for them.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The first frame is drawn while SDL starts and opens the window, which is mostly waiting for the
    // display, at the size asked for (a full screen's is not known yet). The game is not moved on meanwhile.
    // The environment is changed before that thread starts and restored after it ends, as the thread reads it
    // (the font libraries).
    NoComposeTable noCompose;
    std::jthread ahead;
    if (!settings_.fullscreen) ahead = std::jthread([this] { drawAhead(); });
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw sdlError("cannot start SDL video");

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               settings_.width, settings_.height, flags);
    if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw sdlError("cannot open the window");
    }
    if (!SDL_GetWindowSurface(window_)) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw sdlError("cannot draw into the window");
    }
    arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    SDL_DisableScreenSaver();
    keepAwakeSeen_ = lifecycle_.keepAwakeRequests();
    if (ahead.joinable()) ahead.join();
    if (!renderer_) renderer_ = std::make_unique<Renderer>(stage_.library());

    startCounter_ = SDL_GetPerformanceCounter();
    // The stage may already have been moved on: real time continues from its present.
    startOffset_ = stage_.now();
    showAhead();
}

DesktopHost::~DesktopHost() {
    if (hand_) SDL_FreeCursor(hand_);
    if (arrow_) SDL_FreeCursor(arrow_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Micros DesktopHost::realNow() const {
    Uint64 ticks = SDL_GetPerformanceCounter() - startCounter_;
    return Micros(double(ticks) * 1e6 / double(SDL_GetPerformanceFrequency()));
}

// [SECTION] the loop

void DesktopHost::run() {
    while (!lifecycle_.exitRequested()) turn(100);
}

void DesktopHost::turn(int maxWaitMs) {
    // Sleep until the next frame tick is due, the window is to close or input arrives: no busy loop,
    // whatever the display rate.
    Micros until = stage_.nextTick() - stage_.now();
    if (closeAt_) until = std::min(until, *closeAt_ > realNow() ? *closeAt_ - realNow() : Micros(0));
    int waitMs = std::clamp(int(std::ceil(double(until) / 1000.0)), 0, std::max(0, maxWaitMs));
    SDL_Event e;
    bool got = waitMs > 0 ? SDL_WaitEventTimeout(&e, waitMs) : SDL_PollEvent(&e);
    stage_.advanceTo(startOffset_ + clock_.advance(realNow()));
    while (got) {
        handle(e);
        if (lifecycle_.exitRequested()) return;
        got = SDL_PollEvent(&e);
    }
    flushPointerMove();
    stage_.advanceTo(startOffset_ + clock_.advance(realNow()));

    if (lifecycle_.keepAwakeRequests() != keepAwakeSeen_) {
        keepAwakeSeen_ = lifecycle_.keepAwakeRequests();
        SDL_DisableScreenSaver();
    }
    if (closeAt_ && realNow() >= *closeAt_) {
        closeAt_.reset();
        close();
        return;
    }
    updateCursor();
    if (!minimised_) draw();
}

// [SECTION] events

void DesktopHost::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouseInside_ = true;
            // Moves between two turns count once: the game reads the pointer per frame.
            pendingMove_ = toDesign(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            flushPointerMove();
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                pointer(&InputWatcher::pointerDown, &Stage::pointerDown, toDesign(e.button.x, e.button.y));
            } else {
                pointer(&InputWatcher::pointerUp, &Stage::pointerUp, toDesign(e.button.x, e.button.y));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The first finger down is the pointer until it lifts; a finger's place is a fraction of the
            // window.
            const auto& f = e.tfinger;
            if (e.type == SDL_FINGERDOWN && !finger_) finger_ = f.fingerId;
            if (!finger_ || *finger_ != f.fingerId) break;
            flushPointerMove();
            Point p{f.x * Stage::kWidth, f.y * Stage::kHeight};
            if (e.type == SDL_FINGERDOWN) pointer(&InputWatcher::pointerDown, &Stage::pointerDown, p);
            if (e.type == SDL_FINGERMOTION) pointer(&InputWatcher::pointerMove, &Stage::pointerMove, p);
            if (e.type == SDL_FINGERUP) {
                pointer(&InputWatcher::pointerUp, &Stage::pointerUp, p);
                finger_.reset();
            }
            break;
        }
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11) {
                setFullscreen(!fullscreen());
                break;
            }
            if (auto key = gameKeyFor(e.key.keysym.sym)) {
                pressKey(*key);
            }
            break;
        }
        case SDL_WINDOWEVENT:
            handleWindowEvent(e);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            deactivate();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            activate();
            break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            close();
            break;
        default:
            break;
    }
}

void DesktopHost::handleWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            minimised_ = true;
            deactivate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            deactivate();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            minimised_ = false;
            reshow_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            activate();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window's pixels are new ones, whatever their address.
            renderer_->invalidate();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            reshow_ = true;
            break;
        case SDL_WINDOWEVENT_ENTER:
            mouseInside_ = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            mouseInside_ = false;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            close();
            break;
        default:
            break;
    }
}

Point DesktopHost::toDesign(int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return windowToDesign({double(x), double(y)}, w, h);
}

void DesktopHost::flushPointerMove() {
    if (!pendingMove_) return;
    Point p = *pendingMove_;
    pendingMove_.reset();
    pointer(&InputWatcher::pointerMove, &Stage::pointerMove, p);
}

void DesktopHost::pointer(void (InputWatcher::*tell)(Point), void (Stage::*give)(Point), Point p) {
    if (settings_.watcher) (settings_.watcher->*tell)(p);
    (stage_.*give)(p);
    settle();
}

void DesktopHost::pressKey(Key key) {
    if (settings_.watcher) settings_.watcher->key(key);
    lifecycle_.notifyKey(key);
    settle();
}

void DesktopHost::settle() {
    stage_.advanceTo(stage_.now());
}

void DesktopHost::setFullscreen(bool on) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    renderer_->invalidate();
}

bool DesktopHost::fullscreen() const {
    return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// [SECTION] lifecycle

void DesktopHost::deactivate() {
    if (!foreground_) return;
    foreground_ = false;
    if (settings_.watcher) settings_.watcher->deactivated();
    lifecycle_.notifyDeactivate();
    settle();
}

void DesktopHost::activate() {
    if (foreground_) return;
    foreground_ = true;
    if (settings_.watcher) settings_.watcher->activated();
    lifecycle_.notifyActivate();
    settle();
}

void DesktopHost::close() {
    // As a phone sends the app to the background before it ends it: the running level is saved.
    deactivate();
    lifecycle_.exit();
}

// [SECTION] drawing

void DesktopHost::updateCursor() {
    bool hand = mouseInside_ && !finger_ && stage_.handCursorAt(stage_.pointer());
    if (hand == handShown_) return;
    handShown_ = hand;
    SDL_SetCursor(hand ? hand_ : arrow_);
}

// The usual 32-bit window formats hold opaque 0xAARRGGBB pixels as they are: then the renderer draws
// straight into the window's pixels, and no copy of the frame is kept.
bool DesktopHost::drawsInPlace(const SDL_Surface* surface) {
    auto format = surface->format->format;
    return (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
           surface->pitch == surface->w * 4 && !SDL_MUSTLOCK(surface);
}

void DesktopHost::draw() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after the window was resized
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    // Drawn at the window's own resolution: the renderer scales the vector content, so text stays sharp.
    Matrix toWindow = designToImage(surface->w, surface->h);
    std::vector<render::IntRect> boxes;
    if (drawsInPlace(surface)) {
        boxes = renderer_->update(stage_.root(), static_cast<std::uint32_t*>(surface->pixels), surface->w,
                                  surface->h, toWindow, kBackground);
    } else {
        image_.width = surface->w, image_.height = surface->h;
        boxes = renderer_->update(stage_.root(), image_, toWindow, kBackground);
    }
    bool drawn = !boxes.empty();
    if (reshow_) boxes = {{0, 0, surface->w, surface->h}};
    if (boxes.empty()) return;
    reshow_ = !show(boxes);  // what was not shown is shown with the next frame
    if (drawn && !reshow_) frameDrawn();
}

// On the thread that draws ahead: only the renderer and the frame's image are touched.
void DesktopHost::drawAhead() {
    renderer_ = std::make_unique<Renderer>(stage_.library());
    image_.width = settings_.width, image_.height = settings_.height;
    renderer_->update(stage_.root(), image_, designToImage(image_.width, image_.height), kBackground);
}

// The frame drawn ahead is shown when the window came out at its size; otherwise the first turn draws one.
void DesktopHost::showAhead() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (image_.pixels.empty()) return;
    if (surface->w != image_.width || surface->h != image_.height) {
        image_ = Image{};
        renderer_->invalidate();
        return;
    }
    if (drawsInPlace(surface)) {
        std::memcpy(surface->pixels, image_.pixels.data(), image_.pixels.size() * 4);
        renderer_->moved(static_cast<std::uint32_t*>(surface->pixels));
        image_ = Image{};  // no copy of the frame is kept
    }
    reshow_ = !show({{0, 0, surface->w, surface->h}});
    if (!reshow_) frameDrawn();
}

void DesktopHost::frameDrawn() {
    if (framesDrawn_++ == 0 && settings_.closeAfterMs) {
        closeAt_ = realNow() + Micros(*settings_.closeAfterMs * 1000.0);
    }
}

const Image& DesktopHost::lastFrame() const {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface && drawsInPlace(surface)) {
        auto* p = static_cast<const std::uint32_t*>(surface->pixels);
        image_.width = surface->w, image_.height = surface->h;
        image_.pixels.assign(p, p + std::size_t(surface->w) * std::size_t(surface->h));
    }
    return image_;
}

// Copies the boxes of the frame to the window surface (unless drawn there) and shows them.
bool DesktopHost::show(const std::vector<render::IntRect>& boxes) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    std::vector<SDL_Rect> rects;
    pixelsShown_ = 0;
    const bool inPlace = drawsInPlace(surface);
    for (const render::IntRect& b : boxes) {
        rects.push_back({b.x0, b.y0, b.width(), b.height()});
        pixelsShown_ += std::int64_t(b.width()) * b.height();
        if (inPlace) continue;
        const std::uint32_t* from =
            &image_.pixels[std::size_t(b.y0) * std::size_t(image_.width) + std::size_t(b.x0)];
        auto* to = static_cast<std::uint8_t*>(surface->pixels) + std::ptrdiff_t(b.y0) * surface->pitch +
                   std::ptrdiff_t(b.x0) * surface->format->BytesPerPixel;
        // The frame is opaque 0xAARRGGBB, which the usual 32-bit window formats hold as they are.
        if (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
            surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
            for (int y = 0; y < b.height(); ++y)
                std::memcpy(to + std::ptrdiff_t(y) * surface->pitch,
                            from + std::size_t(y) * std::size_t(image_.width), std::size_t(b.width()) * 4);
        } else {
            SDL_ConvertPixels(b.width(), b.height(), SDL_PIXELFORMAT_ARGB8888, from, image_.width * 4,
                              surface->format->format, to, surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size())) == 0;
}

std::string DesktopHost::rendererName() const {
    return std::string("window surface (") +
           (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?") + ")";
}

}  // namespace km
