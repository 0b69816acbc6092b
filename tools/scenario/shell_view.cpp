/*
 * Forwards each call to the game held by reference and caches nothing, so answers follow the
 * game's current state and the game must outlive the view.
 */
#include "tools/scenario/shell_view.hpp"

#include "shell/game.hpp"

namespace km::scenario {

void ShellView::start() {
    game_.start();
}

ClipPtr ShellView::mainTimeline() {
    return game_.shell().GAME_MC;
}

std::optional<nlohmann::json> ShellView::shellField(std::string_view name) const {
    return game_.shell().field(name);
}

std::optional<nlohmann::json> ShellView::levelField(std::string_view name) const {
    LevelController* level = game_.shell().runningLevel();
    // With no level running the pointer is null, so any name yields nullopt.
    return level ? level->field(name) : std::nullopt;
}

ClipPtr ShellView::levelClip() const {
    return game_.levelClip();
}

ClipPtr ShellView::roomClip() const {
    return game_.roomClip();
}

LevelController* ShellView::runningLevel() const {
    return game_.shell().runningLevel();
}

}  // namespace km::scenario
