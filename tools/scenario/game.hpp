// What the scenario runner needs of a game. A starter builds the game on a fresh world (stage, services,
// store); the runner reads clips from its main timeline and fields by their names. The fixture starter
// shows only content; the real game's starter (the shell's) plugs in the same way.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/display/clip.hpp"
#include "platform/display/stage.hpp"
#include "platform/headless/fakes.hpp"
#include "platform/services/ads_simulated.hpp"
#include "platform/services/services.hpp"
#include "platform/services/store.hpp"

namespace km {
class LevelController;
}

namespace km::scenario {

// One run of the app: what a starter may use. Everything outlives the game made from it.
struct World {
    Stage& stage;
    Services& services;
    FakeNetwork& network;
    FakeBrowser& browser;
    FakeSound& sound;
    SimulatedAds& ads;
    Lifecycle& lifecycle;
    Store& store;
};

class Game {
public:
    virtual ~Game() = default;
    // Runs once the game is built, outside any event (it dispatches its own): the shell's start.
    virtual void start() {}
    virtual ClipPtr mainTimeline() = 0;  // `main`, and the root of PATHs
    virtual std::optional<nlohmann::json> shellField(std::string_view) const { return std::nullopt; }
    virtual std::optional<nlohmann::json> levelField(std::string_view) const { return std::nullopt; }
    virtual ClipPtr levelClip() const { return nullptr; }  // @level
    virtual ClipPtr roomClip() const { return nullptr; }   // @room
    virtual LevelController* runningLevel() const { return nullptr; }
};

// Called inside Stage::dispatch, so content errors of the build are caught and the deferred label scripts
// run right after; then the runner calls start().
using GameStarter = std::function<std::unique_ptr<Game>(World&)>;

// Content only: the library symbol "Main" on the stage root as the main timeline, no game code.
GameStarter fixtureStarter();

}  // namespace km::scenario
