#include "tools/scenario/shell_game.hpp"

#include "shell/game.hpp"

namespace km::scenario {

namespace {

// The runner's view of the game the one builder makes.
class ShellGame : public Game {
public:
    ShellGame(World& world, LevelFactory levels) : game_(world.stage, world.services, std::move(levels)) {}

    void start() override { game_.start(); }
    ClipPtr mainTimeline() override { return game_.shell().GAME_MC; }
    std::optional<nlohmann::json> shellField(std::string_view name) const override {
        return game_.shell().field(name);
    }
    std::optional<nlohmann::json> levelField(std::string_view name) const override {
        LevelController* level = game_.shell().runningLevel();
        return level ? level->field(name) : std::nullopt;
    }
    LevelController* runningLevel() const override { return game_.shell().runningLevel(); }
    ClipPtr levelClip() const override { return game_.levelClip(); }
    ClipPtr roomClip() const override { return game_.roomClip(); }

private:
    km::Game game_;
};

}  // namespace

GameStarter shellStarter(LevelFactory levels) {
    return [levels](World& world) { return std::make_unique<ShellGame>(world, levels); };
}

}  // namespace km::scenario
