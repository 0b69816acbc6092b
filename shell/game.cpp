/*
 * Starts the shell inside one stage event, and finds the clips of the level and room in play by
 * asking the shell afresh on each call.
 */
#include "shell/game.hpp"

namespace km {

// The shell gets the member services_, not the parameter, because it keeps a reference to it.
Game::Game(Stage& stage, Services services, LevelFactory levels)
    : stage_(stage), services_(services), shell_(stage, services_, std::move(levels)) {}

void Game::start() {
    stage_.dispatch("start", [this] { shell_.start(); });
    services_.lifecycle.notifyStart();
}

ClipPtr Game::levelClip() const {
    const ClipPtr* clips[] = {nullptr, &shell_.GAME_MC_SUB_LEVEL1, &shell_.GAME_MC_SUB_LEVEL2,
                              &shell_.GAME_MC_SUB_LEVEL3};
    for (int n = 1; n <= 3; ++n)
        if (shell_.level(n)) return *clips[n];
    return nullptr;
}

ClipPtr Game::roomClip() const {
    ClipPtr level = levelClip();
    LevelController* controller = shell_.runningLevel();
    auto frame = controller ? controller->field("GME_FRAME") : std::nullopt;
    if (!level || !frame || !frame->is_number()) return nullptr;
    // Frames count from 1, clips from 0: GME_FRAME 3 gives Clip2.
    return level->child("Clip" + std::to_string(frame->get<int>() - 1));
}

}  // namespace km
