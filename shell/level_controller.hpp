// What the shell needs of a level controller. The shell never includes a level: app/ hands it a factory.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/display/clip.hpp"
#include "platform/services/services.hpp"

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

// The levels as app/ hands them to the shell: the controller of level n (1..3) made on its level clip, and
// the level's content, which the shell holds from before the level's holder frame is reached until the
// level is left (no `content`: all of it is loaded from the start).
struct LevelFactory {
    using Make =
        std::function<std::unique_ptr<LevelController>(MainClass& shell, int level, ClipPtr levelClip)>;
    using Content = std::function<ContentGroups::Hold(MainClass& shell, int level)>;

    LevelFactory() = default;
    template <class F>
    requires std::is_constructible_v<Make, F> LevelFactory(F make, Content content = {})
        : make(std::move(make)), content(std::move(content)) {}

    Make make;
    Content content;
};

}  // namespace km
