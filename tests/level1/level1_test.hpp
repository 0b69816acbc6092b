// The running game on level 1: the real shell with headless services and simulated ads, the game's own
// content and the game's levels, so a test plays Level1 exactly as a player does. The store's folder
// outlives restart(), as a device's does.
//
// [SECTION] the app and the way into the level
// [SECTION] time
// [SECTION] where things are
// [SECTION] the player
// [SECTION] shortcuts (state a test starts from)
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "levels/level1/level1.hpp"
#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "tests/support/game_app.hpp"

namespace km::test {

// The game's content, loaded once per test program.
inline const Library& level1Library() {
    static std::string error;
    static const Library lib = [] {
        LoadResult loaded = loadLibrary(KM_SOURCE_CONTENT_DIR);
        if (!loaded.library) {
            error = loaded.error;
            return Library{};
        }
        return std::move(*loaded.library);
    }();
    if (!error.empty()) ADD_FAILURE() << error;
    return lib;
}

class Level1Test : public ::testing::Test {
public:
    using Mode = SimulatedAds::Mode;

    // [SECTION] the app and the way into the level

    void TearDown() override { contentErrors.failOnAny(); }

    // Starts the app and walks through the menus to level 1's play page.
    void startLevel(Mode mode = Mode::NoFill) {
        ASSERT_TRUE(level1Library().find("Main")) << "the game's content did not load";
        app = std::make_unique<GameApp>(level1Library(), saves, gameLevels(), contentErrors);
        app->ads.setMode(mode);
        app->start();
        until([&] { return screen() == "a2"; }, "the play page");
        if (app->ads.fullScreenUp()) app->ads.closeAd();
        tapMain("play_btn");
        tapMain("next_btns");
        tapMain("L1");
        app->stage.runOneFrame();  // the level holder's script creates the controller
        ASSERT_NE(level(), nullptr) << "level 1 has no controller";
        until([&] { return gateOpen() && app->shell.LOADPANCLIP->currentLabel() == "a1"; },
              "the curtain's end");
        ASSERT_EQ(lclip()->currentLabel(), "PLAYPAGE");
    }
    // The app is ended and started again on the same store, back on the level's play page.
    void restart(Mode mode = Mode::NoFill) {
        app.reset();
        ASSERT_NO_FATAL_FAILURE(startLevel(mode));
    }
    // The play page's buttons; the level's first room shows once the frame's scripts have run.
    void newGame() {
        tap("Play_level");
        stage().runOneFrame();
    }
    void continueGame() {
        tap("LOADBTN");
        stage().runOneFrame();
    }
    // A new game from a fresh start, standing in room 1.
    void startNewGame() {
        ASSERT_NO_FATAL_FAILURE(startLevel());
        newGame();
    }

    // [SECTION] time
    Stage& stage() { return app->stage; }
    void wait(double ms) { stage().advanceMs(ms); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) stage().runOneFrame();
    }
    void until(const std::function<bool()>& done, const std::string& what, double withinMs = 10000) {
        runUntil(stage(), done, what, withinMs);
    }
    // Frames pass until the clip at `path` stands on `label` (its last label at or before its frame).
    void untilLabel(const std::string& path, const std::string& l, double withinMs = 5000) {
        until([&] { return label(path) == l; }, path + " at " + l, withinMs);
    }

    // [SECTION] where things are
    MainClass& shell() { return app->shell; }
    level1::Level1* level() const { return dynamic_cast<level1::Level1*>(app->shell.Obj1.get()); }
    Record& slot() { return app->store.record("Kestrelmoor-01"); }
    std::string screen() const { return app->shell.GAME_MC->currentLabel(); }
    ClipPtr lclip() const { return app->shell.GAME_MC->at("StartGameMc").ptr("MainGameMc1"); }
    // A clip below the level clip by its dotted path, or null.
    ClipPtr clip(const std::string& path) const { return clipAt(lclip(), path); }
    std::string label(const std::string& path) const {
        return clip(path) ? clip(path)->currentLabel() : "<none>";
    }
    bool visible(const std::string& path) const { return clip(path) && clip(path)->visible(); }
    bool gateOpen() { return app->shell.gateOpen(); }
    int flagOf(int j) const { return level()->flag(j) ? 1 : 0; }
    bool inPanel(int item) const {
        auto& a = level()->GME_ARRAY;
        return std::find(a.begin(), a.end(), item) != a.end();
    }
    std::vector<int> panel() const { return level()->GME_ARRAY; }
    // The slot an item's icon stands on, -1 when it is not on one.
    int slotOf(int item) const {
        Clip& content = *level()->GME_PAN_CLIP;
        Clip& icon = content.at("md" + std::to_string(item));
        for (int k = 0; k < 36; ++k) {
            Clip& m = content.at("nn" + std::to_string(k));
            if (m.x() == icon.x() && m.y() == icon.y()) return k;
        }
        return -1;
    }
    int room() const { return level()->currentRoom(); }
    // Paths of zoom shot n in the room on screen: the zoom shot, its close-up and its room view.
    std::string zoom(int n) const { return "Clip" + std::to_string(room()) + ".m" + std::to_string(n); }
    std::string closeUp(int n) const { return zoom(n) + ".m" + std::to_string(n) + "_1"; }
    std::string roomView(int n) const { return zoom(n) + ".m" + std::to_string(n) + "_2"; }
    // The window's sub-clip of frame f.
    static std::string windowFrame(int f) { return "IN_WIN_PAN.in_" + std::to_string(f); }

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
    // Taps zoom shot n in the room on screen and lets its close-up's entry script run.
    void openZoom(int n) {
        tap(zoom(n));
        stage().runOneFrame();
    }
    void down() { tap("DownBtn"); }
    void goRight() {
        tap("RightBtn");
        stage().runOneFrame();
    }
    void goLeft() {
        tap("LeftBtn");
        stage().runOneFrame();
    }
    // Walks to room k (1..3) by the side arrows.
    void goToRoom(int k) {
        while (room() < k) goRight();
        while (room() > k) goLeft();
    }
    // Presses item i's icon (a drag starts, or the window opens for an inspected item).
    void press(int item) { stage().pointerDown(centreOf(level()->icon(item))); }
    void release() { stage().pointerUp(stage().pointer()); }
    // Inspects item i: presses and releases its icon.
    void inspect(int item) {
        press(item);
        release();
        stage().runOneFrame();
    }
    // Presses item i's icon, drags it to `to` over a few frames and lets go there.
    void drag(int item, Point to) {
        press(item);
        stage().pointerMove(to);
        frames(12);
        stage().pointerUp(to);
    }
    // Drags item i onto the drop area `hitMc` of the clip at `path`.
    void dropOn(int item, const std::string& path) {
        ClipPtr target = clip(path + ".hitMc");
        ASSERT_TRUE(target) << "no drop area " << path;
        drag(item, centreOf(*target));
    }
    // Taps the pickup of item i lying in the clip at `path`.
    void pickUp(int item, const std::string& path) { tap(path + ".obj" + std::to_string(item) + "_0"); }
    // Picks it up and lets its flight to the panel end (the input gate is off meanwhile).
    void take(int item, const std::string& path) {
        pickUp(item, path);
        wait(600);
    }

    // [SECTION] shortcuts (state a test starts from)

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

    ContentErrors contentErrors;
    MemoryStore::Device saves;  // the device's storage: it outlives restarts of the app
    std::unique_ptr<GameApp> app;
};

}  // namespace km::test
