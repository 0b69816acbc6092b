// The running game on level 2: the real shell with headless services and simulated ads, the game's own
// content and levels, entered through the level select's unlock (tests/support/level_player.hpp).
#pragma once

#include "levels/level2/level2.hpp"
#include "levels/levels.hpp"
#include "tests/support/game_library.hpp"
#include "tests/support/level_player.hpp"

namespace km::test {

class Level2Test : public LevelPlayer {
public:
    Level2Test() : LevelPlayer({gameLibrary, gameLevels, 2}) {}
    level2::Level2* level() const { return dynamic_cast<level2::Level2*>(engine()); }

    // Opens zoom shot n, taps its trigger and lets the close-up come to `rest`.
    void openByTrigger(int n, const std::string& rest = "a2") {
        openZoom(n);
        trigger(n);
        untilLabel(closeUp(n), rest);
    }
    // Presses the buttons of zoom shot n's close-up in order, each after the last one's feedback.
    void pressButtons(int n, std::initializer_list<int> buttons) {
        for (int b : buttons) {
            tap(closeUp(n) + ".c" + std::to_string(b));
            wait(400);
        }
    }
};

}  // namespace km::test
