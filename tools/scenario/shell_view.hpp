// The application shell as the evaluator sees it: its main timeline, its fields and the running level's,
// the level clip and the room on screen. The runner's game and the browser build's probe both look
// through it.
#pragma once

#include "tools/scenario/game.hpp"

namespace km {
class MainClass;
}

namespace km::scenario {

class ShellView : public Game {
public:
    explicit ShellView(MainClass& shell) : shell_(shell) {}

    ClipPtr mainTimeline() override;
    std::optional<nlohmann::json> shellField(std::string_view name) const override;
    std::optional<nlohmann::json> levelField(std::string_view name) const override;
    ClipPtr levelClip() const override;
    // The room on screen: `Clip{k}` of the level clip, k from the level's GME_FRAME.
    ClipPtr roomClip() const override;

private:
    MainClass& shell_;
};

}  // namespace km::scenario
