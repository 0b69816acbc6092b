// What the shell needs of a level controller. The shell never includes a level: app/ hands it a factory.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/display/clip.hpp"

namespace km {

class MainClass;

class LevelController {
public:
    virtual ~LevelController() = default;
    // Ends the level's play: timers stopped, icons disarmed (called after the end-of-level ad break).
    virtual void REMOVE_LIST() = 0;
    // Shows the level's final page.
    virtual void FINAL_PAGE_FUN() = 0;
    // Writes the level's save slot.
    virtual void SAVE_FUN() = 0;
    // The shell dropped this controller: none of its callbacks (timers, scripts, listeners, notices) may run
    // again. Called before the controller is destroyed at the end of the current event.
    virtual void retire() = 0;
    // A field by its name for the scenario runner (numbers, booleans, strings, nested arrays); nullopt when
    // the controller has no such field.
    virtual std::optional<nlohmann::json> field(std::string_view name) const = 0;
};

// Creates the controller of level n (1..3) on its level clip.
using LevelFactory = std::function<std::unique_ptr<LevelController>(MainClass& shell, int level, ClipPtr levelClip)>;

}  // namespace km
