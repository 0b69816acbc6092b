// The running game on the fixture level: the real shell with headless services and simulated ads, level 1
// played by the fixture level. The store's folder outlives restart(), as a device's does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/fixture/fixture_level.hpp"
#include "tests/engine/fixture/fixture_library.hpp"
#include "tests/support/game_app.hpp"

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

    void TearDown() override { contentErrors.failOnAny(); }

    // Starts the app and walks through the menus to the level's play page.
    void startLevel(Mode mode = Mode::NoFill) {
        auto def = levelDef;
        app = std::make_unique<GameApp>(
            engineLibrary(), saves,
            [def](MainClass& sh, int n, ClipPtr clip) -> std::unique_ptr<LevelController> {
                if (n != 1) return nullptr;
                return std::make_unique<FixtureLevel>(sh, std::move(clip), def());
            },
            contentErrors);
        app->ads.setMode(mode);
        app->network.list = offlineBefore_.list;
        app->start();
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
        runUntil(stage(), done, what, withinMs);
    }

    // [SECTION] where things are
    MainClass& shell() { return app->shell; }
    FixtureLevel* level() const { return dynamic_cast<FixtureLevel*>(app->shell.Obj1.get()); }
    FakeNetwork& network() { return app ? app->network : offlineBefore_; }
    FakeSound& sound() { return app->sound; }
    FakeBrowser& browser() { return app->browser; }
    Lifecycle& lifecycle() { return app->lifecycle; }
    Record& slot() { return app->store.record("Kestrelmoor-01"); }
    std::string screen() const { return app->shell.GAME_MC->currentLabel(); }
    ClipPtr lclip() const { return app->shell.GAME_MC->at("StartGameMc").ptr("MainGameMc1"); }
    // A clip below the level clip by its dotted path, or null.
    ClipPtr clip(const std::string& path) const { return clipAt(lclip(), path); }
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
    void tap(const std::string& path) {
        ClipPtr c = clip(path);
        ASSERT_TRUE(c) << "no clip " << path;
        tapAt(stage(), centreOf(*c));
    }
    void tapMain(const std::string& name) {
        ClipPtr c = app->shell.GAME_MC->child(name);
        ASSERT_TRUE(c) << "no clip " << name;
        tapAt(stage(), centreOf(*c));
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
        stage().pointerDown(centreOf(icon));
    }
    void release() { stage().pointerUp(stage().pointer()); }
    // Drags item i onto the drop area of the clip at `path`.
    void dropOn(int item, const std::string& path) {
        ClipPtr target = clip(path + ".hitMc");
        ASSERT_TRUE(target) << "no drop area " << path;
        drag(item, centreOf(*target));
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
    void expectContentError(const std::string& part) { contentErrors.expect(part); }

    std::function<LevelDef()> levelDef = fixtureDef;
    ContentErrors contentErrors;
    MemoryStore::Device saves;  // the device's storage: it outlives restarts of the app
    std::unique_ptr<GameApp> app;

private:
    FakeNetwork offlineBefore_;  // the network a test sets before the app starts
};

}  // namespace km::test
