// The one builder of the game. The desktop program, the scenario runner and the tests all start the game
// here: it takes the stage, the services and the levels, builds the shell on them and starts it, and tells
// the game that the app was started, as every device does.
#pragma once

#include "platform/display/stage.hpp"
#include "platform/services/services.hpp"
#include "shell/level_controller.hpp"
#include "shell/main_class.hpp"

namespace km {

class Game {
public:
    // Everything given outlives the game.
    Game(Stage& stage, Services services, LevelFactory levels);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The shell goes on the stage and starts (one event); then the lifecycle reports the app's start.
    void start();

    Stage& stage() { return stage_; }
    Services& services() { return services_; }
    MainClass& shell() { return shell_; }
    const MainClass& shell() const { return shell_; }

    // The clip of the running level (`MainGameMc{n}`), or null outside a level.
    ClipPtr levelClip() const;
    // The room on screen: `Clip{k}` of the level clip, k from the level's GME_FRAME; null outside a room.
    ClipPtr roomClip() const;

private:
    Stage& stage_;
    Services services_;
    MainClass shell_;
};

}  // namespace km
