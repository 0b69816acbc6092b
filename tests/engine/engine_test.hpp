// The running game on the fixture level: the real shell with headless services and simulated ads, level 1
// played by the fixture level. The store's folder outlives restart(), as a device's does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ads_simulated.hpp"
#include "platform/core/stage.hpp"
#include "platform/core/store.hpp"
#include "platform/headless/fakes.hpp"
#include "shell/main_class.hpp"
#include "tests/engine/fixture/fixture_level.hpp"
#include "tests/engine/fixture/fixture_library.hpp"

namespace km::test {

inline const Library& engineLibrary() {
    static std::string error;
    static const Library lib = fixtureLibrary(&error);
    if (!error.empty()) ADD_FAILURE() << error;
    return lib;
}

class EngineTest : public ::testing::Test {
public:
    using Mode = SimulatedAds::Mode;

    // One run of the app.
    struct App {
        explicit App(EngineTest& t, std::function<LevelDef()> def)
            : store(t.storeDir, stage.log()),
              shell(stage, services,
                    [def](MainClass& sh, int n, ClipPtr clip) -> std::unique_ptr<LevelController> {
                        if (n != 1) return nullptr;
                        return std::make_unique<FixtureLevel>(sh, std::move(clip), def());
                    }) {
            stage.log().setSink([&t](LogLevel level, const std::string& m) {
                if (level == LogLevel::ContentError) t.contentErrors.push_back(m);
            });
        }
        Stage stage{engineLibrary()};
        Lifecycle lifecycle;
        SimulatedAds ads{stage, SimulatedAds::Settings{}};
        Store store;
        FakeNetwork network_;
        FakeBrowser browser_;
        FakeSound sound_;
        Services services{lifecycle, network_, browser_, sound_, ads, store};
        MainClass shell;
    };

    ~EngineTest() override { std::filesystem::remove_all(storeDir); }
    void TearDown() override {
        for (auto& e : contentErrors) ADD_FAILURE() << "content error: " << e;
    }

    // Starts the app and walks through the menus to the level's play page.
    void startLevel(Mode mode = Mode::NoFill) {
        app = std::make_unique<App>(*this, levelDef);
        app->ads.setMode(mode);
        app->network_.list = offlineBefore_.list;
        app->stage.dispatch("start", [&] { app->shell.start(); });
        until([&] { return screen() == "a2"; }, "the play page");
        if (app->ads.fullScreenUp()) app->ads.closeAd();
        tapMain("play_btn");
        tapMain("next_btns");
        enterLevel();
    }
    // From the level select to the level's play page.
    void enterLevel() {
        tapMain("L1");
        app->stage.runOneFrame();  // the level holder's script creates the controller
        ASSERT_NE(level(), nullptr) << "no fixture level";
        ASSERT_EQ(lclip()->currentLabel(), "PLAYPAGE");
        until([&] { return gateOpen() && app->shell.LOADPANCLIP->currentLabel() == "a1"; },
              "the curtain's end");
    }
    // The app is ended and started again on the same store.
    void restart(Mode mode = Mode::NoFill) {
        app.reset();
        startLevel(mode);
    }
    void newGame() { tap("Play_level"); }
    void continueGame() { tap("LOADBTN"); }

    // [SECTION] time
    Stage& stage() { return app->stage; }
    void wait(double ms) { stage().advanceMs(ms); }
    void until(const std::function<bool()>& done, const std::string& what, double withinMs = 10000) {
        double end = stage().nowMs() + withinMs;
        while (!done()) {
            if (stage().nowMs() > end) {
                ADD_FAILURE() << "never happened: " << what;
                return;
            }
            stage().runOneFrame();
        }
    }

    // [SECTION] where things are
    MainClass& shell() { return app->shell; }
    FixtureLevel* level() const { return dynamic_cast<FixtureLevel*>(app->shell.Obj1.get()); }
    FakeNetwork& network() { return app ? app->network_ : offlineBefore_; }
    FakeSound& sound() { return app->sound_; }
    FakeBrowser& browser() { return app->browser_; }
    Lifecycle& lifecycle() { return app->lifecycle; }
    Record& slot() { return app->store.record("Kestrelmoor-01"); }
    std::string screen() const { return app->shell.GAME_MC->currentLabel(); }
    ClipPtr lclip() const { return app->shell.GAME_MC->at("StartGameMc").ptr("MainGameMc1"); }
    // A clip below the level clip by its dotted path, or null.
    ClipPtr clip(const std::string& path) const {
        ClipPtr c = lclip();
        size_t start = 0;
        while (c) {
            size_t dot = path.find('.', start);
            c = c->child(path.substr(start, dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        return c;
    }
    std::string label(const std::string& path) const {
        return clip(path) ? clip(path)->currentLabel() : "<none>";
    }
    bool visible(const std::string& path) const { return clip(path) && clip(path)->visible(); }
    bool dialogUp(const std::string& path) const { return clip(path) && clip(path)->y() == 0; }
    bool gateOpen() { return app->shell.gateOpen(); }
    int flagOf(int j) const { return level()->flag(j) ? 1 : 0; }
    std::vector<int> panel() const { return level()->GME_ARRAY; }
    double offset() const { return level()->GME_PAN_CLIP->y(); }
    // The slot an icon stands on, -1 when it is not on one.
    int slotOf(int item) const {
        Clip& content = *level()->GME_PAN_CLIP;
        Clip& icon = content.at("md" + std::to_string(item));
        for (int k = 0; k < 36; ++k) {
            Clip& m = content.at("nn" + std::to_string(k));
            if (m.x() == icon.x() && m.y() == icon.y()) return k;
        }
        return -1;
    }

    // [SECTION] the player
    static Point centre(const Clip& c) {
        auto box = c.bounds();
        return box ? Point{box->x + box->w / 2, box->y + box->h / 2} : Point{-1, -1};
    }
    void tapAt(Point p) {
        stage().pointerDown(p);
        stage().pointerUp(p);
    }
    void tap(const std::string& path) {
        ClipPtr c = clip(path);
        ASSERT_TRUE(c) << "no clip " << path;
        tapAt(centre(*c));
    }
    void tapMain(const std::string& name) {
        ClipPtr c = app->shell.GAME_MC->child(name);
        ASSERT_TRUE(c) << "no clip " << name;
        tapAt(centre(*c));
    }
    void tapZoom(int n) { tap("Clip" + std::to_string(level()->currentRoom()) + ".m" + std::to_string(n)); }
    // The open close-up of zoom shot n.
    std::string closeUp(int n) {
        return "Clip" + std::to_string(level()->currentRoom()) + ".m" + std::to_string(n) + ".m" +
               std::to_string(n) + "_1";
    }
    // Opens zoom shot n and lets its close-up's entry script run.
    void openZoom(int n) {
        tapZoom(n);
        stage().runOneFrame();
    }
    void down() { tap("DownBtn"); }
    void goRight() { tap("RightBtn"); }
    void goLeft() { tap("LeftBtn"); }
    // Presses item i's icon, drags it to `to` over a few frames and lets go there.
    void drag(int item, Point to) {
        press(item);
        stage().pointerMove(to);
        for (int f = 0; f < 12; ++f) stage().runOneFrame();
        stage().pointerUp(to);
    }
    void press(int item) {
        Clip& icon = level()->GME_PAN_CLIP->at("md" + std::to_string(item));
        stage().pointerDown(centre(icon));
    }
    void release() { stage().pointerUp(stage().pointer()); }
    // Drags item i onto the drop area of the clip at `path`.
    void dropOn(int item, const std::string& path) {
        ClipPtr target = clip(path + ".hitMc");
        ASSERT_TRUE(target) << "no drop area " << path;
        drag(item, centre(*target));
    }
    // Puts items into the panel as if picked up, newest last in the list.
    void give(std::initializer_list<int> items) {
        for (int i : items) {
            level()->OBJECTTAKE_ARR[size_t(i)][1] = 1;
            level()->GME_ARRAY.insert(level()->GME_ARRAY.begin(), i);
        }
        stage().dispatch("give", [&] { level()->OBJ_ARRANGE_FUN(); });
    }
    void setFlags(std::initializer_list<int> flags) {
        for (int j : flags) level()->setFlag(j);
    }

    // A content error the test provokes on purpose.
    void expectContentError(const std::string& part) {
        auto it = std::find_if(contentErrors.begin(), contentErrors.end(),
                               [&](const std::string& e) { return e.find(part) != std::string::npos; });
        if (it == contentErrors.end()) {
            ADD_FAILURE() << "no content error about " << part;
            return;
        }
        contentErrors.erase(it);
    }

    std::function<LevelDef()> levelDef = fixtureDef;
    std::vector<std::string> contentErrors;
    // One folder per test, apart from the tests that ctest runs at the same time in other processes.
    std::filesystem::path storeDir =
        std::filesystem::temp_directory_path() /
        ("km-engine-test-" + std::to_string(::getpid()) + "-" + std::to_string(++tests_));
    std::unique_ptr<App> app;

private:
    static inline int tests_ = 0;
    FakeNetwork offlineBefore_;  // the network a test sets before the app starts
};

}  // namespace km::test
