/*
 * Connects the shell with the three levels: one function names their content groups, the other
 * returns the factory that builds a level's controller and is given LevelEngine::holdContent for
 * its content.
 */
#include "levels/levels.hpp"

#include "engine/level_engine.hpp"
#include "levels/level1/level1.hpp"
#include "levels/level2/level2.hpp"
#include "levels/level3/level3.hpp"

namespace km {

// A group left out here would be read at the start instead of on demand.
std::set<std::string> levelContentGroups() {
    return {LevelEngine::contentGroup(1), LevelEngine::contentGroup(2), LevelEngine::contentGroup(3)};
}

LevelFactory gameLevels() {
    auto make = [](MainClass& shell, int level, ClipPtr levelClip) -> std::unique_ptr<LevelController> {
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
    return LevelFactory(make, &LevelEngine::holdContent);
}

}  // namespace km
