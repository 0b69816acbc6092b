// The browser's side of the web platform, over the DOM through Emscripten: the page (canvas, cursor,
// history, closing page, wake lock), localStorage, the network as navigator.onLine reports it, links in a
// new tab, sound through Web Audio, and the page's events sent to the web host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/display/symbol.hpp"
#include "platform/services/services.hpp"
#include "platform/web/page.hpp"
#include "platform/web/browser_store.hpp"
#include "platform/web/web_host.hpp"

namespace km {

class Log;

// The canvas with id "game" and the elements of the page around it (app/web/page/index.html).
class BrowserPage : public Page {
public:
    CanvasSize canvasSize() override;
    void present(const Image& frame, const std::vector<render::IntRect>& boxes) override;
    void setHandCursor(bool hand) override;
    void guardBack() override;
    void showClosed() override;
    void keepScreenOn() override;

private:
    std::vector<std::uint8_t> rgba_;  // the frame as the canvas takes it, kept from frame to frame
    std::vector<int> boxes_;
};

class LocalStorage : public KeyValueStorage {
public:
    std::optional<std::string> get(const std::string& key) override;
    bool set(const std::string& key, const std::string& value, std::string* error) override;
    void remove(const std::string& key) override;
};

// One interface, "browser", active while the browser says it is online; the online and offline events are
// the change notice (connectPage sends them).
class BrowserNetwork : public Network {
public:
    std::optional<std::vector<NetworkInterface>> interfaces() override;
};

// http and https addresses only, in a new tab that gets no handle on the game's page.
class TabBrowser : public Browser {
public:
    explicit TabBrowser(Log& log) : log_(log) {}
    void open(const std::string& url) override;

private:
    Log& log_;
};

// The library's sounds decoded by Web Audio. Browsers keep audio silent until the player first touches the
// page; the first touch, click or key unlocks it.
class WebAudioSound : public Sound {
public:
    WebAudioSound(const Library& library, Log& log);
    void play(const std::string& name) override;
    void stopAll() override;

private:
    Log& log_;
    std::map<std::string, bool> known_;
};

// The page's events to the host, and its animation frames, from now on until the game has ended.
void connectPage(WebHost& host, Network& network);

// The value of a parameter of the page's address (`?ads=off`), or "".
std::string pageParameter(const std::string& name);
// performance.now().
double pageNow();

}  // namespace km
