#include "app/levels.hpp"

namespace km {

LevelFactory gameLevels() {
    return
        [](MainClass& /*shell*/, int /*level*/, ClipPtr /*levelClip*/) -> std::unique_ptr<LevelController> {
            // Level1, Level2 and Level3 are created here by their number once the levels are built; until
            // then the level clip shows its content without a controller.
            return nullptr;
        };
}

}  // namespace km
