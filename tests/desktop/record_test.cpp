// Record and replay: the desktop host, driven by SDL events under the offscreen video driver and real
// time, records what the player did; the scenario runner replays the recording headless on its virtual
// clock and comes to the same state (the saved records, the screens, the level's counts) and the same
// picture.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "platform/headless/fakes.hpp"
#include "platform/render/renderer.hpp"
#include "platform/sdl/desktop_host.hpp"
#include "platform/services/file_store.hpp"
#include "platform/services/memory_store.hpp"
#include "shell/game.hpp"
#include "tools/scenario/recorder.hpp"
#include "tools/scenario/script.hpp"
#include "tools/scenario/session.hpp"
#include "tools/scenario/shell_game.hpp"

namespace km {
namespace {

namespace fs = std::filesystem;

const Library& gameLibrary() {
    static const LoadResult loaded = loadLibrary(KM_SOURCE_CONTENT_DIR);
    if (!loaded.library) ADD_FAILURE() << loaded.error;
    static const Library empty;
    return loaded.library ? *loaded.library : empty;
}

Image pictureOf(Stage& stage, Renderer& renderer) {
    Image image;
    image.width = int(Stage::kWidth), image.height = int(Stage::kHeight);
    renderer.draw(stage.root(), image, designToImage(image.width, image.height));
    return image;
}

// The desktop program as app/main.cpp makes it, in a window of the design's size (a window pixel is a
// design unit), with a recorder watching and headless stand-ins for the network, browser and sound.
class Desktop {
public:
    using Recorder = scenario::Recorder;

    explicit Desktop(MemoryStore::Device& saves)
        : store(saves, stage.log()),
          recorder(recording, stage, startingDevice(saves), network, ads),
          game(stage, services, gameLevels()) {
        stage.log().setSink([this](LogLevel level, const std::string& m) {
            if (level == LogLevel::ContentError) ADD_FAILURE() << "content error: " << m;
        });
        game.start();
        DesktopHost::Settings window;
        window.width = int(Stage::kWidth), window.height = int(Stage::kHeight);
        window.watcher = &recorder;
        host.emplace(stage, lifecycle, window);
    }

    Recorder::Device startingDevice(const MemoryStore::Device& saves) {
        Recorder::Device d;
        d.ads = adSettings;
        for (auto& [name, bytes] : saves) d.records.emplace_back(name, bytes);
        return d;
    }

    // Real time passes, turn by turn, until `done` holds (the test fails after 20 s of game time).
    void until(const std::function<bool()>& done, const std::string& what) {
        double end = stage.nowMs() + 20000;
        while (!done() && stage.nowMs() < end) host->turn(5);
        ASSERT_TRUE(done()) << "never happened: " << what;
    }
    void pass(double ms) {
        double end = stage.nowMs() + ms;
        while (stage.nowMs() < end) host->turn(5);
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // The mouse moves over the clip's centre, presses and lets go there.
    void click(const Clip& c) {
        auto box = c.bounds();
        ASSERT_TRUE(box) << c.path() << " shows nothing";
        int x = int(box->x + box->w / 2), y = int(box->y + box->h / 2);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x, e.motion.y = y;
        push(e);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event b{};
            b.type = type;
            b.button.x = x, b.button.y = y, b.button.button = SDL_BUTTON_LEFT;
            b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            push(b);
        }
        host->turn(0);
    }
    void click(const std::string& path) {
        ClipPtr c = main();
        size_t start = 0;
        while (c && start <= path.size()) {
            size_t dot = path.find('.', start);
            c = c->child(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        ASSERT_TRUE(c) << "no clip " << path;
        click(*c);
    }
    void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        push(e);
        host->turn(0);
    }
    void key(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        push(e);
        host->turn(0);
    }
    // A close button where the simulated full-screen ad is up.
    void closeAdIfUp() {
        if (!ads.fullScreenUp()) return;
        for (auto& c : stage.root().children())
            if (auto button = c->child("closeButton")) return click(*button);
    }
    // What the network's poll would send, as an event of the stage.
    void networkChanges(bool online) {
        stage.post(owner, "network poll", [this, online] {
            network.setOnline(online);
            network.changed.emit();
        });
        host->turn(0);
    }

    ClipPtr main() { return game.shell().GAME_MC; }
    std::string screen() { return main()->currentLabel(); }

    Stage stage{gameLibrary()};
    MemoryStore store;
    Lifecycle lifecycle{stage};
    FakeNetwork network;
    FakeBrowser browser;
    FakeSound sound;
    SimulatedAds::Settings adSettings;
    SimulatedAds ads{stage, adSettings};
    FakeContent content;
    Services services{lifecycle, network, browser, sound, ads, store, content};
    std::ostringstream recording;
    Recorder recorder;
    Game game;
    std::optional<DesktopHost> host;
    Owner owner;
};

class RecordAndReplay : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);  // Mesa's GL leaks at exit, which LeakSanitizer reports
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        std::string pattern = (fs::temp_directory_path() / "km-replay-XXXXXX").string();
        folder = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(RecordAndReplay, APlayersSessionReplaysHeadlessToTheSameStateAndPicture) {
    MemoryStore::Device saves;
    saves["Kestrelmoor-03"] = R"({"Score":21})";  // a record from an earlier session goes with the recording
    Desktop d(saves);
    // The loader and its interstitial, the menus, level 1 and a new game.
    d.until([&] { return d.screen() == "a2"; }, "the play page");
    d.until([&] { return d.ads.fullScreenUp(); }, "the loader's interstitial");
    d.closeAdIfUp();
    d.click("play_btn");
    d.click("next_btns");
    d.click("L1");
    d.until(
        [&] {
            return d.game.levelClip() && d.game.shell().gateOpen() &&
                   d.game.shell().LOADPANCLIP->currentLabel() == "a1";
        },
        "level 1's play page, the curtain gone");
    d.click("StartGameMc.MainGameMc1.Play_level");
    ASSERT_NO_FATAL_FAILURE(d.until([&] { return d.game.roomClip() != nullptr; }, "the first room"));
    // A close-up opened, the network lost and found, the app sent away and back, the back key.
    d.click(*d.game.roomClip()->child("m6"));
    d.pass(700);
    d.networkChanges(false);
    d.pass(1200);
    d.networkChanges(true);
    d.pass(300);
    d.window(SDL_WINDOWEVENT_FOCUS_LOST);
    d.pass(200);
    d.window(SDL_WINDOWEVENT_FOCUS_GAINED);
    d.pass(300);
    d.key(SDLK_ESCAPE);
    d.pass(900);
    d.closeAdIfUp();
    d.pass(1500);
    // The window's close button: the game saves and the app ends.
    d.window(SDL_WINDOWEVENT_CLOSE);
    ASSERT_TRUE(d.lifecycle.exitRequested());
    d.recorder.finish();

    Renderer renderer(gameLibrary());
    Image desktopPicture = pictureOf(d.stage, renderer);
    const std::string recording = d.recording.str();
    for (const char* command :
         {"device ads fill 1 400", "device record Kestrelmoor-03", "pressat ", "move ", "release", "close-ad",
          "network offline", "network online", "deactivate", "activate", "key back"})
        EXPECT_NE(recording.find(command), std::string::npos) << command << " is not in\n" << recording;

    // The replay, on a store in a folder, with the desktop's end state as expectations and a shot.
    auto* level = d.game.shell().runningLevel();
    ASSERT_TRUE(level);
    std::ostringstream end;
    end << "expect main.label = " << d.screen() << "\n"
        << "expect @level.label = " << d.game.levelClip()->currentLabel() << "\n"
        << "expect gate = " << (d.game.shell().gateOpen() ? "open" : "closed") << "\n";
    for (const char* field : {"Score", "TIMECNT", "GME_FRAME", "GME_TOPCOUNT"})
        end << "expect level." << field << " = " << level->field(field)->dump() << "\n";
    end << "shot " << (folder / "replay.png").string() << "\n";
    auto script = scenario::parseScript(recording + end.str(), "recording.scn");
    ASSERT_TRUE(script.script) << script.error.line << ": " << script.error.message << "\n" << recording;
    std::ostringstream out;
    scenario::Session session(gameLibrary(), scenario::shellStarter(gameLevels()), folder / "store", out,
                              false);
    scenario::Outcome outcome = session.run(*script.script);
    ASSERT_TRUE(outcome.passed) << "line " << outcome.line << ": " << outcome.message << "\n" << recording;

    // The same records on the device: the level's slot saved at the end, the earlier one untouched.
    Log log;
    FileStore replayed(folder / "store", log);
    std::vector<std::string> names;
    for (auto& [name, bytes] : saves) {
        names.push_back(name);
        EXPECT_EQ(replayed.record(name).data(), nlohmann::json::parse(bytes)) << name;
    }
    EXPECT_EQ(replayed.names(), names);
    EXPECT_TRUE(saves.count("Kestrelmoor-01")) << "the level was saved as the app ended";
    Image replayPicture;
    std::string problem;
    ASSERT_TRUE(Renderer::loadPng((folder / "replay.png").string(), replayPicture, &problem)) << problem;
    ASSERT_EQ(replayPicture.width, desktopPicture.width);
    ASSERT_EQ(replayPicture.height, desktopPicture.height);
    EXPECT_TRUE(replayPicture.pixels == desktopPicture.pixels) << "the replay's last picture differs";
}

}  // namespace
}  // namespace km
