// The game the one builder makes, as the evaluator sees it: the shell's main timeline, its fields and the
// running level's, the level clip and the room on screen. The runner's game and the browser build's probe
// both look through it.
#pragma once

#include "tools/scenario/game.hpp"

namespace km {
class Game;
}

namespace km::scenario {

class ShellView : public Game {
public:
    explicit ShellView(km::Game& game) : game_(game) {}

    void start() override;
    ClipPtr mainTimeline() override;
    std::optional<nlohmann::json> shellField(std::string_view name) const override;
    std::optional<nlohmann::json> levelField(std::string_view name) const override;
    ClipPtr levelClip() const override;
    ClipPtr roomClip() const override;
    LevelController* runningLevel() const override;

private:
    km::Game& game_;
};

}  // namespace km::scenario
