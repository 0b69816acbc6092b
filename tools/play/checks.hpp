// The checks a run of the real game must pass after every command, whatever the player did: the input gate
// never stays closed while nothing moves, the panel shows the items of GME_ARRAY in their order, the
// level's state is one it could save and continue from (taken marks, completion marks and panel agreeing),
// and every save slot on the device reads back as what the game last wrote. The monkey runs them; the
// scenario runner's `--check` runs them on a file (a monkey's replay).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/level_def.hpp"
#include "platform/display/stage.hpp"
#include "tools/scenario/watch.hpp"

namespace km {
class LevelEngine;
}

namespace km::play {

class GameChecks : public scenario::Watch {
public:
    static constexpr double kStuckGateMs = 10000;

    void started(scenario::Session& s) override;
    void frame(scenario::Session& s) override;
    std::optional<std::string> check(scenario::Session& s) override;

    // The level state of a running level in the form of its save slot's data.
    static nlohmann::json stateAsSlot(const LevelEngine& level);

private:
    std::optional<std::string> levelProblem(scenario::Session& s, const LevelEngine& level);
    std::optional<std::string> slotProblem(scenario::Session& s);

    Micros lastFrame_ = 0;
    double closedStillMs_ = 0;  // game time the gate has been closed with nothing moving
    std::optional<std::string> fault_;
    std::map<int, LevelDef> seen_;  // the levels that ran, by number, for their slots
};

}  // namespace km::play
