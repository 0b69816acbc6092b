// A running shell on the game's content with headless services and simulated ads, for flow tests.
// Levels are recording stand-ins: they note every call the shell makes of them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/game_app.hpp"
#include "tests/support/game_library.hpp"

namespace km::test {

// What the shell did to the level controllers, in order: "1 SAVE_FUN", "2 retire", "1 destroyed", ...
struct LevelCalls {
    std::vector<std::string> calls;
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

class RecordingLevel : public LevelController {
public:
    RecordingLevel(int n, LevelCalls& log) : n_(n), log_(log) {}
    ~RecordingLevel() override { note("destroyed"); }
    void REMOVE_LIST() override { note("REMOVE_LIST"); }
    void FINAL_PAGE_FUN() override { note("FINAL_PAGE_FUN"); }
    void SAVE_FUN() override { note("SAVE_FUN"); }
    void retire() override { note("retire"); }
    std::optional<nlohmann::json> field(std::string_view) const override { return std::nullopt; }

private:
    void note(const std::string& what) { log_.calls.push_back(std::to_string(n_) + " " + what); }
    int n_;
    LevelCalls& log_;
};

class ShellTest : public ::testing::Test {
protected:
    using Mode = SimulatedAds::Mode;

    void TearDown() override { contentErrors.failOnAny(); }

    // Starts the app with the ads in that mode.
    void start(Mode mode = Mode::Fill) {
        ads.setMode(mode);
        app.start();
    }

    // [SECTION] time
    void wait(double ms) { stage.advanceMs(ms); }
    // Advances frame by frame until `done` holds; fails after `withinMs`.
    void until(const std::function<bool()>& done, const std::string& what, double withinMs = 10000) {
        runUntil(stage, done, what, withinMs);
    }

    // [SECTION] where things are
    ClipPtr clip(const std::string& path) const { return clipAt(shell.GAME_MC, path); }
    std::string screen() const { return shell.GAME_MC->currentLabel(); }
    std::string label(const std::string& path) const {
        return clip(path) ? clip(path)->currentLabel() : "<none>";
    }
    int frame(const std::string& path) const { return clip(path) ? clip(path)->currentFrame() : -1; }
    bool dialogUp(const std::string& path) const { return clip(path) && clip(path)->y() == 0; }

    // [SECTION] the player
    // A press and release at the centre of the clip, through the stage's hit test (so the gate counts).
    void tap(const std::string& path) {
        ClipPtr c = clip(path);
        ASSERT_TRUE(c) << "no clip " << path;
        ASSERT_TRUE(c->bounds()) << path << " has no bounds";
        tapAt(stage, centreOf(*c));
    }
    void key(Key k) { lifecycle.notifyKey(k); }
    void deactivate() { lifecycle.notifyDeactivate(); }
    void activate() { lifecycle.notifyActivate(); }

    // [SECTION] walks through the menus
    void toPlayPage() {
        until([&] { return screen() == "a2"; }, "the play page");
        if (ads.fullScreenUp()) ads.closeAd();
    }
    void toLevelSelect() {
        toPlayPage();
        tap("play_btn");
        tap("next_btns");
        ASSERT_EQ(screen(), "a4");
    }
    // From the level select into level n, unlocking it first when it is locked.
    void enterLevel(int n) {
        if (frame("L" + std::to_string(n)) == 2) {
            tap("L" + std::to_string(n));
            tap("level_ad.levelYes");
            wait(1000);
            if (ads.fullScreenUp()) ads.closeAd();
        }
        tap("L" + std::to_string(n));
        ASSERT_EQ(screen(), "a5");
        stage.runOneFrame();  // the controller of level 1 comes with the holder's deferred script
    }
    // What the exit door does: the ad break starts.
    void openExitDoor() {
        stage.dispatch("door", [&] {
            shell.LevelCompletbg = true;
            shell.Main_DisabledFunc();
            shell.startLevelEndBreak();
        });
    }
    // The clip plays on from the frame where it was stopped, not from anywhere else.
    void expectPlayingOnFrom(const std::string& path, int stoppedAt) {
        wait(100);
        EXPECT_GT(frame(path), stoppedAt) << path;
        EXPECT_LE(frame(path), stoppedAt + 4) << path;
    }
    // A content error the test provokes on purpose.
    void expectContentError(const std::string& part) { contentErrors.expect(part); }

    // The levels note when they are made and when their content is held (and on which screen) and let go.
    LevelFactory recordingLevels() {
        auto make = [this](MainClass&, int n, ClipPtr) {
            levels.calls.push_back(std::to_string(n) + " made");
            return std::make_unique<RecordingLevel>(n, levels);
        };
        auto content = [this](MainClass&, int n) -> ContentGroups::Hold {
            levels.calls.push_back(std::to_string(n) + " content held on " + screen());
            return {new int(n), [this](const int* held) {
                        levels.calls.push_back(std::to_string(*held) + " content let go");
                        delete held;
                    }};
        };
        return LevelFactory(make, content);
    }

    ContentErrors contentErrors;
    MemoryStore::Device saves;
    LevelCalls levels;
    GameApp app{gameLibrary(), saves, recordingLevels(), contentErrors};
    Stage& stage = app.stage;
    Lifecycle& lifecycle = app.lifecycle;
    FakeNetwork& network = app.network;
    FakeBrowser& browser = app.browser;
    FakeSound& sound = app.sound;
    SimulatedAds& ads = app.ads;
    Store& store = app.store;
    MainClass& shell = app.shell;
};

}  // namespace km::test
