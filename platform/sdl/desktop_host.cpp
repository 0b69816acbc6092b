#include "platform/sdl/desktop_host.hpp"

#include <SDL.h>

#include <cmath>
#include <stdexcept>

#include "platform/host/scene_signature.hpp"
#include "platform/host/view.hpp"
#include "platform/sdl/keys.hpp"

namespace km {
namespace {

constexpr Rgba kBackground = 0x000000ff;

std::runtime_error sdlError(const std::string& what) {
    return std::runtime_error(what + ": " + SDL_GetError());
}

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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw sdlError("cannot start SDL video");

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               settings_.width, settings_.height, flags);
    if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw sdlError("cannot open the window");
    }
    // The GPU where there is one, else SDL's software renderer.
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw sdlError("cannot draw into the window");
    }
    arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    renderer_ = std::make_unique<Renderer>(stage_.library());
    SDL_DisableScreenSaver();
    keepAwakeSeen_ = lifecycle_.keepAwakeRequests();

    startCounter_ = SDL_GetPerformanceCounter();
    // The stage may already have been moved on: real time continues from its present.
    startOffset_ = stage_.now();
}

DesktopHost::~DesktopHost() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (hand_) SDL_FreeCursor(hand_);
    if (arrow_) SDL_FreeCursor(arrow_);
    SDL_DestroyRenderer(sdlRenderer_);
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
    // Sleep until the next frame tick is due or input arrives: no busy loop, whatever the display rate.
    Micros untilTick = stage_.nextTick() - stage_.now();
    int waitMs = std::clamp(int(std::ceil(double(untilTick) / 1000.0)), 0, std::max(0, maxWaitMs));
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
                stage_.pointerDown(toDesign(e.button.x, e.button.y));
            } else {
                stage_.pointerUp(toDesign(e.button.x, e.button.y));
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
            if (e.type == SDL_FINGERDOWN) stage_.pointerDown(p);
            if (e.type == SDL_FINGERMOTION) stage_.pointerMove(p);
            if (e.type == SDL_FINGERUP) {
                stage_.pointerUp(p);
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
                lifecycle_.notifyKey(*key);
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
            redraw_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            activate();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            redraw_ = true;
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
    stage_.pointerMove(p);
}

void DesktopHost::setFullscreen(bool on) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    redraw_ = true;
}

bool DesktopHost::fullscreen() const {
    return SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// [SECTION] lifecycle

void DesktopHost::deactivate() {
    if (!foreground_) return;
    foreground_ = false;
    lifecycle_.notifyDeactivate();
}

void DesktopHost::activate() {
    if (foreground_) return;
    foreground_ = true;
    lifecycle_.notifyActivate();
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

void DesktopHost::draw() {
    std::uint64_t signature = sceneSignature(stage_.root());
    if (!redraw_ && signature == lastSignature_) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdlRenderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    if (!texture_ || w != textureWidth_ || h != textureHeight_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ =
            SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture_) return;
        textureWidth_ = w, textureHeight_ = h;
    }
    image_.width = w, image_.height = h;
    // Drawn at the window's own resolution: the renderer scales the vector content, so text stays sharp.
    renderer_->draw(stage_.root(), image_, designToImage(w, h), kBackground);
    SDL_UpdateTexture(texture_, nullptr, image_.pixels.data(), w * 4);
    SDL_RenderClear(sdlRenderer_);
    SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(sdlRenderer_);
    redraw_ = false;
    lastSignature_ = signature;
    if (framesDrawn_++ == 0 && settings_.closeAfterMs) {
        closeAt_ = realNow() + Micros(*settings_.closeAfterMs * 1000.0);
    }
}

std::string DesktopHost::rendererName() const {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(sdlRenderer_, &info) == 0 ? info.name : "";
}

}  // namespace km
