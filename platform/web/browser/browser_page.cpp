#include "platform/web/browser/browser_page.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/display/log.hpp"
#include "platform/host/web_address.hpp"

// The JavaScript inside EM_JS is not C++: clang-format keeps off this file's code.
// clang-format off
namespace km {

namespace {

// A string made by JavaScript with _malloc, taken over and freed.
std::optional<std::string> takeString(char* s) {
    if (!s) return std::nullopt;
    std::string out(s);
    std::free(s);
    return out;
}

WebHost* host = nullptr;
Network* network = nullptr;

}  // namespace

// [SECTION] the page

EM_JS(void, js_canvas_size, (double* out), {
    const canvas = document.getElementById("game");
    const r = canvas.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    HEAPF64[out >> 3] = r.width;
    HEAPF64[(out >> 3) + 1] = r.height;
    HEAPF64[(out >> 3) + 2] = Math.round(r.width * dpr);
    HEAPF64[(out >> 3) + 3] = Math.round(r.height * dpr);
});

CanvasSize BrowserPage::canvasSize() {
    double v[4] = {};
    js_canvas_size(v);
    return {v[0], v[1], int(v[2]), int(v[3])};
}

// The boxes come as x, y, width, height; the RGBA frame is the canvas's size, valid inside them.
EM_JS(void, js_present, (const std::uint8_t* rgba, int w, int h, const int* boxes, int count), {
    const canvas = document.getElementById("game");
    if (canvas.width != w) canvas.width = w;
    if (canvas.height != h) canvas.height = h;
    const ctx = canvas.getContext("2d", {alpha : false});
    const frame = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
    for (let i = 0; i < count; ++i) {
        const b = (boxes >> 2) + 4 * i;
        ctx.putImageData(frame, 0, 0, HEAP32[b], HEAP32[b + 1], HEAP32[b + 2], HEAP32[b + 3]);
    }
    if (!Module.kmFirstFrameAt) {
        Module.kmFirstFrameAt = performance.now();
        document.body.classList.add("playing");
    }
});

void BrowserPage::present(const Image& frame, const std::vector<render::IntRect>& boxes) {
    // 0xAARRGGBB words to the canvas's R, G, B, A bytes, inside the boxes only; the game's picture is opaque.
    rgba_.resize(frame.pixels.size() * 4);
    boxes_.clear();
    for (const render::IntRect& b : boxes) {
        for (int y = b.y0; y < b.y1; ++y) {
            std::size_t at = std::size_t(y) * std::size_t(frame.width) + std::size_t(b.x0);
            const std::uint32_t* in = frame.pixels.data() + at;
            std::uint8_t* out = rgba_.data() + at * 4;
            for (int x = b.x0; x < b.x1; ++x, ++in) {
                std::uint32_t p = *in;
                *out++ = std::uint8_t(p >> 16), *out++ = std::uint8_t(p >> 8), *out++ = std::uint8_t(p);
                *out++ = 255;
            }
        }
        boxes_.insert(boxes_.end(), {b.x0, b.y0, b.width(), b.height()});
    }
    js_present(rgba_.data(), frame.width, frame.height, boxes_.data(), int(boxes.size()));
}

EM_JS(void, js_set_cursor, (int hand),
      { document.getElementById("game").style.cursor = hand ? "pointer" : ""; });
void BrowserPage::setHandCursor(bool hand) {
    js_set_cursor(hand);
}

EM_JS(void, js_guard_back, (), { history.pushState({kestrelmoor : "game"}, ""); });
void BrowserPage::guardBack() {
    js_guard_back();
}

EM_JS(void, js_show_closed, (), { document.body.classList.add("closed"); });
void BrowserPage::showClosed() {
    js_show_closed();
}

EM_JS(void, js_keep_screen_on, (), {
    const ask = () => {
        if (navigator.wakeLock && document.visibilityState == "visible")
            navigator.wakeLock.request("screen").catch(() => {});
    };
    ask();
    if (!Module.kmWakeLock) {
        Module.kmWakeLock = true;  // a lock ends with the page hidden: asked again when it shows
        document.addEventListener("visibilitychange", ask);
    }
});
void BrowserPage::keepScreenOn() {
    js_keep_screen_on();
}

// [SECTION] localStorage

EM_JS(char*, js_storage_get, (const char* key), {
    try {
        const v = localStorage.getItem(UTF8ToString(key));
        return v === null ? 0 : allocateUTF8(v);
    } catch (e) {
        return 0;
    }
});

std::optional<std::string> LocalStorage::get(const std::string& key) {
    return takeString(js_storage_get(key.c_str()));
}

// Null when the value was kept; the browser's reason otherwise (a full quota, storage turned off).
EM_JS(char*, js_storage_set, (const char* key, const char* value), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 0;
    } catch (e) {
        return allocateUTF8(String(e && e.name ? e.name + ": " + e.message : e));
    }
});

bool LocalStorage::set(const std::string& key, const std::string& value, std::string* error) {
    auto refused = takeString(js_storage_set(key.c_str(), value.c_str()));
    if (refused && error) *error = *refused;
    return !refused;
}

EM_JS(void, js_storage_remove, (const char* key), {
    try {
        localStorage.removeItem(UTF8ToString(key));
    } catch (e) {
    }
});
void LocalStorage::remove(const std::string& key) {
    js_storage_remove(key.c_str());
}

// [SECTION] network, links

EM_JS(int, js_online, (), { return navigator.onLine ? 1 : 0; });

std::optional<std::vector<NetworkInterface>> BrowserNetwork::interfaces() {
    // Offline is an inactive interface: an empty list would leave the game's last reading standing.
    return std::vector<NetworkInterface>{{"browser", js_online() != 0}};
}

EM_JS(int, js_open_tab, (const char* url),
      { return window.open(UTF8ToString(url), "_blank", "noopener,noreferrer") === null ? 0 : 1; });

void TabBrowser::open(const std::string& url) {
    if (!isWebAddress(url)) {
        log_.warning("browser: not a web address, not opened: " + url);
        return;
    }
    // With noopener the browser hands back no window, so only a thrown error would tell; nothing to do.
    js_open_tab(url.c_str());
}

// [SECTION] sound

EM_JS(void, js_audio_load, (const char* name, const std::uint8_t* bytes, int length), {
    const audio = Module.kmAudio || (Module.kmAudio = {buffers : {}, playing : new Set()});
    if (!audio.context) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        audio.context = new Context();
        const unlock = () => {
            if (audio.context.state != "running") audio.context.resume().catch(() => {});
        };
        for (const type of["pointerdown", "pointerup", "touchend", "keydown"])
            window.addEventListener(type, unlock, {capture : true, passive : true});
    }
    const key = UTF8ToString(name);
    const data = HEAPU8.slice(bytes, bytes + length).buffer;
    audio.context.decodeAudioData(
        data, (buffer) => { audio.buffers[key] = buffer; }, () => {});
});

EM_JS(void, js_audio_play, (const char* name), {
    const audio = Module.kmAudio;
    const buffer = audio && audio.buffers[UTF8ToString(name)];
    if (!buffer || audio.context.state != "running") return;  // before the first touch: silent
    const source = audio.context.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.context.destination);
    source.onended = () => audio.playing.delete(source);
    audio.playing.add(source);
    source.start();
});

EM_JS(void, js_audio_stop_all, (), {
    const audio = Module.kmAudio;
    if (!audio) return;
    for (const source of audio.playing) source.stop();
    audio.playing.clear();
});

WebAudioSound::WebAudioSound(const Library& library, Log& log) : log_(log) {
    for (auto& [name, file] : library.sounds) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        known_[name] = !bytes.empty();
        if (bytes.empty()) {
            log_.warning("sound: cannot read " + file);
            continue;
        }
        js_audio_load(name.c_str(), bytes.data(), int(bytes.size()));
    }
}

void WebAudioSound::play(const std::string& name) {
    auto it = known_.find(name);
    if (it == known_.end()) {
        log_.warning("sound: no sound named " + name);
        return;
    }
    if (it->second) js_audio_play(name.c_str());
}

void WebAudioSound::stopAll() {
    js_audio_stop_all();
}

// [SECTION] the page's events

extern "C" {

EMSCRIPTEN_KEEPALIVE void km_web_pointer(int phase, int id, int mouse, double x, double y, double now) {
    if (host) host->pointer(WebHost::Phase(phase), id, mouse != 0, x, y, now);
}

// 1 when the key is the game's, so the page keeps the browser's own use of it.
EMSCRIPTEN_KEEPALIVE int km_web_key(const char* key, double now) {
    if (!host || !keyForDom(key)) return 0;
    host->key(key, now);
    return 1;
}

EMSCRIPTEN_KEEPALIVE void km_web_back(double now) {
    if (host) host->back(now);
}

EMSCRIPTEN_KEEPALIVE void km_web_visibility(int visible, double now) {
    if (host) host->visibility(visible != 0, now);
}

EMSCRIPTEN_KEEPALIVE void km_web_canvas_lost() {
    if (host) host->canvasLost();
}

EMSCRIPTEN_KEEPALIVE void km_web_network(double now) {
    if (host && network)
        host->notice(
            "network", [] { network->changed.emit(); }, now);
}

// 2 when the frame was drawn, 1 when the picture had not changed, 0 once the game has ended: the page
// stops asking for frames.
EMSCRIPTEN_KEEPALIVE int km_web_frame(double now) {
    if (!host) return 0;
    std::uint64_t drawn = host->framesDrawn();
    host->frame(now);
    return host->closed() ? 0 : host->framesDrawn() != drawn ? 2 : 1;
}

}  // extern "C"

EM_JS(void, js_connect_page, (), {
    const canvas = document.getElementById("game");
    const now = () => performance.now();
    const send = (phase, e) => {
        const r = canvas.getBoundingClientRect();
        Module._km_web_pointer(phase, e.pointerId, e.pointerType == "mouse" ? 1 : 0, e.clientX - r.left,
                               e.clientY - r.top, now());
    };
    const active = {passive : false};
    canvas.addEventListener(
        "pointerdown",
        (e) =>
              {
                  if (e.pointerType == "mouse" && e.button != 0) return;
                  e.preventDefault();
                  if (canvas.setPointerCapture)
                      canvas.setPointerCapture(e.pointerId);  // moves off the canvas too
                  send(0, e);
              },
        active);
    canvas.addEventListener(
        "pointermove",
        (e) =>
              {
                  e.preventDefault();
                  send(1, e);
              },
        active);
    canvas.addEventListener(
        "pointerup",
        (e) =>
              {
                  e.preventDefault();
                  send(2, e);
              },
        active);
    canvas.addEventListener("pointercancel", (e) => send(3, e));
    // No scroll, zoom, long-press menu or text selection over the game (with touch-action: none in the CSS).
    for (const type of["touchstart", "touchmove", "gesturestart", "dblclick", "contextmenu"])
        canvas.addEventListener(type, (e) => e.preventDefault(), active);
    window.addEventListener(
        "keydown", (e) => {
            if (e.repeat || e.ctrlKey || e.altKey || e.metaKey) return;
            if (ccall("km_web_key", "number", [ "string", "number" ], [ e.key, now() ])) e.preventDefault();
        });
    window.addEventListener("popstate", () => Module._km_web_back(now()));
    document.addEventListener(
        "visibilitychange",
        () => Module._km_web_visibility(document.visibilityState == "visible" ? 1 : 0, now()));
    window.addEventListener("pagehide", () => Module._km_web_visibility(0, now()));
    window.addEventListener(
        "pageshow", () => {
            if (document.visibilityState == "visible") Module._km_web_visibility(1, now());
        });
    // A canvas whose context the browser dropped (memory pressure, a GPU reset) comes back blank.
    canvas.addEventListener("contextrestored", () => Module._km_web_canvas_lost());
    window.addEventListener("online", () => Module._km_web_network(now()));
    window.addEventListener("offline", () => Module._km_web_network(now()));

    // The animation frames, with the time each one took the game and whether it drew (for measuring).
    const frames = Module.kmFrameTimes = [];
    const tick = (t) => {
        const start = performance.now();
        const more = Module._km_web_frame(t);
        frames.push({ms : performance.now() - start, drawn : more == 2});
        if (frames.length > 600) frames.shift();
        if (more) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
});

void connectPage(WebHost& webHost, Network& net) {
    host = &webHost;
    network = &net;
    js_connect_page();
}

EM_JS(char*, js_page_parameter, (const char* name), {
    const v = new URLSearchParams(location.search).get(UTF8ToString(name));
    return v === null ? 0 : allocateUTF8(v);
});

std::string pageParameter(const std::string& name) {
    return takeString(js_page_parameter(name.c_str())).value_or("");
}

EM_JS(double, js_now, (), { return performance.now(); });
double pageNow() {
    return js_now();
}

}  // namespace km
// clang-format on
