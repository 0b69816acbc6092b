// A player of one level: the real shell on headless services and simulated ads, walked from the loader
// through the menus (unlocking the level when it is locked) to the level's play page, and the things a
// player does there (tap, open a zoom shot, walk, pick up, press, drag and drop an item, wait for a label).
// The engine's fixture level and the game's levels derive their test fixtures from it. The store's device
// outlives restart(), as a phone's storage does.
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
#include <utility>
#include <vector>

#include "engine/level_engine.hpp"
#include "tests/support/game_app.hpp"

namespace km::test {

// What a test program plays: its content, the levels the shell is given, and the level entered.
struct LevelUnderTest {
    std::function<const Library&()> library;
    std::function<LevelFactory()> levels;
    int number = 1;
};

class LevelPlayer : public ::testing::Test {
public:
    using Mode = SimulatedAds::Mode;

    explicit LevelPlayer(LevelUnderTest what) : what_(std::move(what)) {}
    void TearDown() override { contentErrors.failOnAny(); }

    // [SECTION] the app and the way into the level

    // Starts the app and walks through the menus to the level's play page.
    void startLevel(Mode mode = Mode::NoFill) {
        const Library& library = what_.library();
        ASSERT_TRUE(library.find("Main")) << "the content did not load";
        app = std::make_unique<GameApp>(library, saves, what_.levels(), contentErrors);
        app->ads.setMode(mode);
        app->network.list = networkBefore_.list;
        app->start();
        until([&] { return screen() == "a2"; }, "the play page");
        if (app->ads.fullScreenUp()) app->ads.closeAd();
        tapMain("play_btn");
        tapMain("next_btns");
        ASSERT_NO_FATAL_FAILURE(enterLevel());
    }
    // From the level select to the level's play page, through the unlock dialog when the level is locked.
    void enterLevel() {
        std::string card = "L" + std::to_string(what_.number);
        if (app->shell.GAME_MC->at(card).currentFrame() == 2) {
            tapMain(card);
            tap(app->shell.GAME_MC->at("level_ad").ptr("levelYes"));
            wait(1000);
            if (app->ads.fullScreenUp()) app->ads.closeAd();
        }
        tapMain(card);
        stage().runOneFrame();  // the level holder's script creates the controller
        ASSERT_NE(engine(), nullptr) << "level " << what_.number << " has no controller";
        until([&] { return gateOpen() && app->shell.LOADPANCLIP->currentLabel() == "a1"; },
              "the curtain's end");
        ASSERT_EQ(lclip()->currentLabel(), "PLAYPAGE");
    }
    // The app is ended and started again on the same store, back on the level's play page.
    void restart(Mode mode = Mode::NoFill) {
        app.reset();
        ASSERT_NO_FATAL_FAILURE(startLevel(mode));
    }
    // The play page's buttons.
    void newGame() { tap("Play_level"); }
    void continueGame() { tap("LOADBTN"); }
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
    LevelEngine* engine() const { return dynamic_cast<LevelEngine*>(app->shell.runningLevel()); }
    FakeNetwork& network() { return app ? app->network : networkBefore_; }
    FakeSound& sound() { return app->sound; }
    FakeBrowser& browser() { return app->browser; }
    Lifecycle& lifecycle() { return app->lifecycle; }
    Record& slot() { return app->store.record(engine() ? engine()->def.slot : slotName()); }
    std::string slotName() const { return "Kestrelmoor-0" + std::to_string(what_.number); }
    std::string screen() const { return app->shell.GAME_MC->currentLabel(); }
    ClipPtr lclip() const {
        return app->shell.GAME_MC->at("StartGameMc").ptr("MainGameMc" + std::to_string(what_.number));
    }
    // A clip below the level clip by its dotted path, or null.
    ClipPtr clip(const std::string& path) const { return clipAt(lclip(), path); }
    std::string label(const std::string& path) const {
        return clip(path) ? clip(path)->currentLabel() : "<none>";
    }
    bool visible(const std::string& path) const { return clip(path) && clip(path)->visible(); }
    bool dialogUp(const std::string& path) const { return clip(path) && clip(path)->y() == 0; }
    bool gateOpen() { return app->shell.gateOpen(); }
    int flagOf(int j) const { return engine()->flag(j) ? 1 : 0; }
    bool inPanel(int item) const {
        auto& a = engine()->GME_ARRAY;
        return std::find(a.begin(), a.end(), item) != a.end();
    }
    std::vector<int> panel() const { return engine()->GME_ARRAY; }
    double panelOffset() const { return engine()->GME_PAN_CLIP->y(); }
    // The slot an item's icon stands on, -1 when it is not on one.
    int slotOf(int item) const {
        Clip& content = *engine()->GME_PAN_CLIP;
        Clip& icon = content.at("md" + std::to_string(item));
        for (int k = 0; k < 36; ++k) {
            Clip& m = content.at("nn" + std::to_string(k));
            if (m.x() == icon.x() && m.y() == icon.y()) return k;
        }
        return -1;
    }
    int room() const { return engine()->currentRoom(); }
    // Paths of zoom shot n in the room on screen: the zoom shot, its close-up and its room view.
    std::string zoom(int n) const { return "Clip" + std::to_string(room()) + ".m" + std::to_string(n); }
    std::string closeUp(int n) const { return zoom(n) + ".m" + std::to_string(n) + "_1"; }
    std::string roomView(int n) const { return zoom(n) + ".m" + std::to_string(n) + "_2"; }
    // The window's sub-clip of frame f.
    static std::string windowFrame(int f) { return "IN_WIN_PAN.in_" + std::to_string(f); }

    // [SECTION] the player
    void tap(const ClipPtr& c) { tapAt(stage(), centreOf(*c)); }
    void tap(const std::string& path) {
        ClipPtr c = clip(path);
        ASSERT_TRUE(c) << "no clip " << path;
        tap(c);
    }
    void tapMain(const std::string& name) {
        ClipPtr c = app->shell.GAME_MC->child(name);
        ASSERT_TRUE(c) << "no clip " << name;
        tap(c);
    }
    // Taps zoom shot n in the room on screen and lets its close-up's entry script run.
    void openZoom(int n) {
        tap(zoom(n));
        stage().runOneFrame();
    }
    // Taps the trigger of zoom shot n's close-up.
    void trigger(int n) { tap(closeUp(n) + ".clickmc"); }
    // Opens zoom shot n, taps its trigger and lets the close-up come to `rest`.
    void openByTrigger(int n, const std::string& rest = "a2") {
        openZoom(n);
        trigger(n);
        untilLabel(closeUp(n), rest);
    }
    // Taps the buttons (or dials) of zoom shot n's close-up in order, each after the last one's feedback.
    void pressButtons(int n, const std::vector<int>& buttons) {
        for (int b : buttons) {
            tap(closeUp(n) + ".c" + std::to_string(b));
            wait(400);
        }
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
    // Walks to room k by the side arrows.
    void goToRoom(int k) {
        // A step that fails (no arrow to press) ends the walk instead of repeating for ever.
        while (room() < k && !::testing::Test::HasFatalFailure()) goRight();
        while (room() > k && !::testing::Test::HasFatalFailure()) goLeft();
    }
    // Presses item i's icon (a drag starts, or the window opens for an inspected item).
    void press(int item) { stage().pointerDown(centreOf(engine()->icon(item))); }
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

    // Pressing the item's icon opens the window on `frame` and starts no drag; closing it leaves the item.
    void expectOnlyLookedAt(int item, int frame) {
        SCOPED_TRACE("item " + std::to_string(item));
        press(item);
        stage().pointerMove({300, 200});
        frames(3);
        EXPECT_FALSE(engine()->PAN_PRESSED);
        EXPECT_TRUE(engine()->icon(item).visible());
        release();
        EXPECT_EQ(engine()->windowFrame(), frame);
        tap("CloseBtn");
        EXPECT_TRUE(inPanel(item));
    }
    // A puzzle whose preconditions are not all set takes its right input and stays as it was.
    struct Unready {
        const char* name;
        int room, zoom;
        bool nested;             // behind a trigger
        std::vector<int> taps;   // the solution, button by button (a dial once per step)
        int solved;              // the flag solving it would set
        std::vector<int> flags;  // preconditions set beforehand (one of two)
    };
    void expectUnsolvedByTheRightInput(const Unready& u) {
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        for (int j : u.flags) engine()->setFlag(j);
        goToRoom(u.room);
        if (u.nested) {
            openByTrigger(u.zoom);
        } else {
            openZoom(u.zoom);
        }
        std::string at = label(closeUp(u.zoom));
        pressButtons(u.zoom, u.taps);
        wait(1000);
        EXPECT_EQ(flagOf(u.solved), 0);
        EXPECT_EQ(label(closeUp(u.zoom)), at);
        EXPECT_TRUE(gateOpen());
    }

    // The item was dropped but nothing took it: it is back in the panel, its icon showing.
    void expectBackInPanel(int item) {
        EXPECT_TRUE(inPanel(item)) << "item " << item;
        EXPECT_TRUE(engine()->icon(item).visible()) << "item " << item;
    }

    // [SECTION] shortcuts (state a test starts from)

    // A new game given these flags and saved in room `k`, continued after a restart (the ads filling). The
    // flags are set once the room is reached: on the way there they would already play out (an open exit
    // door ends the level as its room is entered).
    void continueWith(std::initializer_list<int> flags, int k = 1) {
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        ASSERT_NO_FATAL_FAILURE(goToRoom(k));
        setFlags(flags);
        saveAndContinue();
    }

    // The game saved as it stands (a zoom shot open, say), the app started again and the game continued.
    void saveAndContinue() {
        stage().dispatch("save", [&] { engine()->SAVE_FUN(); });
        ASSERT_NO_FATAL_FAILURE(restart(Mode::Fill));
        ASSERT_EQ(clip("LOADBTN")->currentFrame(), 2);
        continueGame();
    }

    // Puts items into the panel as if picked up, newest last in the list.
    void give(std::initializer_list<int> items) {
        for (int i : items) {
            engine()->OBJECTTAKE_ARR[size_t(i)][1] = 1;
            engine()->GME_ARRAY.insert(engine()->GME_ARRAY.begin(), i);
        }
        stage().dispatch("give", [&] { engine()->OBJ_ARRANGE_FUN(); });
    }
    void setFlags(std::initializer_list<int> flags) {
        for (int j : flags) engine()->setFlag(j);
    }
    // A content error the test provokes on purpose.
    void expectContentError(const std::string& part) { contentErrors.expect(part); }

    ContentErrors contentErrors;
    MemoryStore::Device saves;  // the device's storage: it outlives restarts of the app
    std::unique_ptr<GameApp> app;

private:
    LevelUnderTest what_;
    FakeNetwork networkBefore_;  // the network a test sets before the app starts
};

}  // namespace km::test
