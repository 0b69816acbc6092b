// The running game on the fixture level: the real shell with headless services and simulated ads, level 1
// played by the fixture level (tests/support/level_player.hpp). A test may change the level's definition
// before it starts the level.
#pragma once

#include <functional>

#include "tests/engine/fixture/fixture_level.hpp"
#include "tests/engine/fixture/fixture_library.hpp"
#include "tests/support/level_player.hpp"

namespace km::test {

inline const Library& engineLibrary() {
    static std::string error;
    static const Library lib = fixtureLibrary(&error);
    if (!error.empty()) ADD_FAILURE() << error;
    return lib;
}

class EngineTest : public LevelPlayer {
public:
    EngineTest()
        : LevelPlayer({engineLibrary,
                       [this] {
                           return [def = levelDef](MainClass& sh, int n,
                                                   ClipPtr clip) -> std::unique_ptr<LevelController> {
                               if (n != 1) return nullptr;
                               return std::make_unique<FixtureLevel>(sh, std::move(clip), def());
                           };
                       },
                       1}) {}

    FixtureLevel* level() const { return dynamic_cast<FixtureLevel*>(engine()); }
    void tapZoom(int n) { tap(zoom(n)); }
    double offset() const { return panelOffset(); }

    std::function<LevelDef()> levelDef = fixtureDef;
};

}  // namespace km::test
