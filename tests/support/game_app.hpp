// The game as a device runs it, for tests: the real shell on headless services and simulated ads, with the
// levels a factory makes, and the few things every test of a running game does with it (find a clip by
// its path, tap it, let frames pass until something holds, collect content errors).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/stage.hpp"
#include "platform/headless/fakes.hpp"
#include "platform/services/ads_simulated.hpp"
#include "platform/services/memory_store.hpp"
#include "shell/game.hpp"

namespace km::test {

// Content errors the stage logs; a test fails on any it did not expect.
struct ContentErrors {
    std::vector<std::string> logged;
    void sinkOf(Stage& stage) {
        stage.log().setSink([this](LogLevel level, const std::string& m) {
            if (level == LogLevel::ContentError) logged.push_back(m);
        });
    }
    // A content error the test provokes on purpose.
    void expect(const std::string& part) {
        auto it = std::find_if(logged.begin(), logged.end(),
                               [&](const std::string& e) { return e.find(part) != std::string::npos; });
        if (it == logged.end()) {
            ADD_FAILURE() << "no content error about " << part;
            return;
        }
        logged.erase(it);
    }
    void failOnAny() {
        for (auto& e : logged) ADD_FAILURE() << "content error: " << e;
    }
};

// The in-memory store, whose writes a test can make fail as on a full device.
class DeviceStore : public MemoryStore {
public:
    using MemoryStore::MemoryStore;
    bool full = false;

protected:
    bool save(const std::string& name, const std::string& bytes, bool keepOld, std::string& error) override {
        if (!full) return MemoryStore::save(name, bytes, keepOld, error);
        error = "no space left on the device";
        return false;
    }
};

// One run of the app, built by the game's one builder on headless services and simulated ads. The store's
// device outlives it, as a phone's storage does. start() starts the game as the desktop program does.
struct GameApp {
    GameApp(const Library& library, MemoryStore::Device& saves, LevelFactory levels, ContentErrors& errors)
        : stage(library), store(saves, stage.log()), game(stage, services, std::move(levels)) {
        errors.sinkOf(stage);
    }
    void start() { game.start(); }

    Stage stage;
    Lifecycle lifecycle{stage};
    SimulatedAds ads{stage, SimulatedAds::Settings{}};
    DeviceStore store;
    FakeNetwork network;
    FakeBrowser browser;
    FakeSound sound;
    FakeContent content;
    Services services{lifecycle, network, browser, sound, ads, store, content};
    Game game;
    MainClass& shell = game.shell();
};

// The clip below `root` by its dotted path of instance names, or null.
inline ClipPtr clipAt(ClipPtr root, const std::string& path) {
    ClipPtr c = std::move(root);
    size_t start = 0;
    while (c) {
        size_t dot = path.find('.', start);
        c = c->child(path.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return c;
}

// The centre of a clip's bounds on the stage ({-1, -1} for a clip with nothing to show).
inline Point centreOf(const Clip& c) {
    auto box = c.bounds();
    return box ? Point{box->x + box->w / 2, box->y + box->h / 2} : Point{-1, -1};
}

// A press and release at a point, through the stage's hit test (so the input gate counts).
inline void tapAt(Stage& stage, Point p) {
    stage.pointerDown(p);
    stage.pointerUp(p);
}

// Frames pass until `done` holds; the test fails naming `what` after `withinMs`.
inline void runUntil(Stage& stage, const std::function<bool()>& done, const std::string& what,
                     double withinMs) {
    double end = stage.nowMs() + withinMs;
    while (!done()) {
        if (stage.nowMs() > end) {
            ADD_FAILURE() << "never happened: " << what;
            return;
        }
        stage.runOneFrame();
    }
}

}  // namespace km::test
