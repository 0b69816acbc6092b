#include "tools/scenario/shell_game.hpp"

#include "shell/main_class.hpp"

namespace km::scenario {

namespace {

class ShellGame : public Game {
public:
    ShellGame(World& world, LevelFactory levels) : shell_(world.stage, world.services, std::move(levels)) {
        shell_.start();
    }

    ClipPtr mainTimeline() override { return shell_.GAME_MC; }
    std::optional<nlohmann::json> shellField(std::string_view name) const override {
        return shell_.field(name);
    }
    std::optional<nlohmann::json> levelField(std::string_view name) const override {
        LevelController* level = shell_.runningLevel();
        return level ? level->field(name) : std::nullopt;
    }
    LevelController* runningLevel() const override { return shell_.runningLevel(); }
    ClipPtr levelClip() const override {
        const ClipPtr* clips[] = {nullptr, &shell_.GAME_MC_SUB_LEVEL1, &shell_.GAME_MC_SUB_LEVEL2,
                                  &shell_.GAME_MC_SUB_LEVEL3};
        for (int n = 1; n <= 3; ++n)
            if (shell_.level(n)) return *clips[n];
        return nullptr;
    }
    // The room on screen: `Clip{k}` of the level clip, k from the level's GME_FRAME.
    ClipPtr roomClip() const override {
        ClipPtr level = levelClip();
        auto frame = levelField("GME_FRAME");
        if (!level || !frame || !frame->is_number()) return nullptr;
        return level->child("Clip" + std::to_string(frame->get<int>() - 1));
    }

private:
    MainClass shell_;
};

}  // namespace

GameStarter shellStarter(LevelFactory levels) {
    return [levels](World& world) { return std::make_unique<ShellGame>(world, levels); };
}

}  // namespace km::scenario
