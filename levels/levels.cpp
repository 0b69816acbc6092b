#include "levels/levels.hpp"

#include "levels/level1/level1.hpp"

namespace km {

LevelFactory gameLevels() {
    return [](MainClass& shell, int level, ClipPtr levelClip) -> std::unique_ptr<LevelController> {
        switch (level) {
            case 1: return std::make_unique<level1::Level1>(shell, std::move(levelClip));
            default: return nullptr;  // levels 2 and 3 show their clip without a controller for now
        }
    };
}

}  // namespace km
