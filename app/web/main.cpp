// The browser program: the composition root that makes the browser's services, the web host on the page's
// canvas and the game. The content and fonts come with the page (preloaded at /content and at the fonts'
// own paths); the saves live in the browser's storage.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/web/probe.hpp"
#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "platform/display/stage.hpp"
#include "platform/services/ads_simulated.hpp"
#include "platform/web/browser/browser_page.hpp"
#include "platform/web/browser_store.hpp"
#include "platform/web/web_host.hpp"
#include "shell/game.hpp"

namespace {

using namespace km;

constexpr const char* kContentDir = "/content";

void printLog(LogLevel level, const std::string& message) {
    const char* tag = level == LogLevel::Warning        ? "warning: "
                      : level == LogLevel::ContentError ? "content error: "
                      : level == LogLevel::Debug        ? "debug: "
                                                        : "";
    if (level == LogLevel::Debug && pageParameter("verbose").empty()) return;
    std::fprintf(stderr, "kestrelmoor: %s%s\n", tag, message.c_str());
}

SimulatedAds::Settings adSettings() {
    SimulatedAds::Settings s;
    if (pageParameter("ads") == "off") s.mode = SimulatedAds::Mode::Unsupported;
    return s;
}

// Everything of one page's game, alive as long as the page.
struct WebGame {
    explicit WebGame(ContentLibrary& content)
        : content(content),
          library(content.library()),
          stage(library),
          store(storage, stage.log()),
          lifecycle(stage),
          browser(stage.log()),
          sound(library, stage.log()),
          ads(stage, adSettings()),
          services{lifecycle, network, browser, sound, ads, store, content},
          host(stage, lifecycle, page, pageNow(), [this] { store.flushAll(); }),
          game(stage, services, gameLevels()),
          probe(stage, game, store, lifecycle, ads) {
        stage.log().setSink(printLog);
        content.reportTo(&stage.log());
    }

    ContentLibrary& content;
    const Library& library;
    Stage stage;
    LocalStorage storage;
    BrowserStore store;
    Lifecycle lifecycle;
    BrowserNetwork network;
    TabBrowser browser;
    WebAudioSound sound;
    SimulatedAds ads;
    Services services;
    BrowserPage page;
    WebHost host;
    Game game;
    Probe probe;
};

WebGame* game = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* km_probe(const char* line) {
    static std::string answer;
    answer = game ? game->probe.answer(line) : R"({"problem":"the game has not started"})";
    return answer.c_str();
}

// For the page's tests: the last frame the host drew (0xAARRGGBB rows), its width and height at size[0..1].
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint32_t* km_last_frame(int* size) {
    const Image* frame = game ? &game->host.lastFrame() : nullptr;
    size[0] = frame ? frame->width : 0, size[1] = frame ? frame->height : 0;
    return frame ? frame->pixels.data() : nullptr;
}

int main() {
    // A level's content is read as the player enters the level. Both live as long as the page.
    auto* content = new ContentLibrary(kContentDir, levelContentGroups());
    if (!content->faults().empty()) {
        std::fprintf(stderr, "kestrelmoor: cannot load the content:\n");
        for (auto& fault : content->faults()) std::fprintf(stderr, "  %s\n", fault.c_str());
        EM_ASM({ document.body.classList.add("failed"); });
        return 1;
    }
    game = new WebGame(*content);
    game->host.start(pageNow());
    game->game.start();
    connectPage(game->host, game->network);
    return 0;
}
