#include "levels/levels.hpp"

#include "levels/level1/level1.hpp"
#include "levels/level2/level2.hpp"
#include "levels/level3/level3.hpp"

namespace km {

LevelFactory gameLevels() {
    return [](MainClass& shell, int level, ClipPtr levelClip) -> std::unique_ptr<LevelController> {
        switch (level) {
            case 1:
                return std::make_unique<level1::Level1>(shell, std::move(levelClip));
            case 2:
                return std::make_unique<level2::Level2>(shell, std::move(levelClip));
            case 3:
                return std::make_unique<level3::Level3>(shell, std::move(levelClip));
            default:
                return nullptr;
        }
    };
}

}  // namespace km
