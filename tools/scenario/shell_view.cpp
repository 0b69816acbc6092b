#include "tools/scenario/shell_view.hpp"

#include "shell/main_class.hpp"

namespace km::scenario {

ClipPtr ShellView::mainTimeline() {
    return shell_.GAME_MC;
}

std::optional<nlohmann::json> ShellView::shellField(std::string_view name) const {
    return shell_.field(name);
}

std::optional<nlohmann::json> ShellView::levelField(std::string_view name) const {
    LevelController* level = shell_.runningLevel();
    return level ? level->field(name) : std::nullopt;
}

ClipPtr ShellView::levelClip() const {
    const ClipPtr* clips[] = {nullptr, &shell_.GAME_MC_SUB_LEVEL1, &shell_.GAME_MC_SUB_LEVEL2,
                              &shell_.GAME_MC_SUB_LEVEL3};
    for (int n = 1; n <= 3; ++n)
        if (shell_.level(n)) return *clips[n];
    return nullptr;
}

ClipPtr ShellView::roomClip() const {
    ClipPtr level = levelClip();
    auto frame = levelField("GME_FRAME");
    if (!level || !frame || !frame->is_number()) return nullptr;
    return level->child("Clip" + std::to_string(frame->get<int>() - 1));
}

}  // namespace km::scenario
