#include "tools/play/checks.hpp"

#include <algorithm>

#include "engine/level_engine.hpp"
#include "platform/display/log.hpp"
#include "platform/services/store.hpp"
#include "tools/play/moves.hpp"
#include "tools/scenario/session.hpp"

namespace km::play {

namespace {

// The game's shell flag, false when the game has none.
bool shellFlag(scenario::Session& s, const char* name) {
    auto v = s.game().shellField(name);
    return v && v->is_boolean() && v->get<bool>();
}

LevelEngine* runningEngine(scenario::Session& s) {
    return dynamic_cast<LevelEngine*>(s.game().runningLevel());
}

}  // namespace

void GameChecks::started(scenario::Session& s) {
    lastFrame_ = s.stage()->now();
    closedStillMs_ = 0;
}

// The player can do nothing while the gate is closed; a closed gate with nothing moving for long is a game
// that waits for nothing. Time behind a full-screen ad or with the app in the background does not count.
void GameChecks::frame(scenario::Session& s) {
    Stage& stage = *s.stage();
    double passed = double(stage.now() - lastFrame_) / 1000.0;
    lastFrame_ = stage.now();
    ClipPtr main = s.game().mainTimeline();
    bool closed = main && !main->mouseChildren();
    bool waiting = closed && !s.exited() && !s.ads().fullScreenUp() && !shellFlag(s, "GAME_DEACTIVE") &&
                   !animating(stage);
    closedStillMs_ = waiting ? closedStillMs_ + passed : 0;
    if (closedStillMs_ > kStuckGateMs && !fault_)
        fault_ = "the input gate has been closed for " + std::to_string(int(kStuckGateMs / 1000)) +
                 " s of game time with nothing moving";
}

std::optional<std::string> GameChecks::check(scenario::Session& s) {
    if (fault_) return std::exchange(fault_, std::nullopt);
    if (LevelEngine* level = runningEngine(s)) {
        seen_.try_emplace(level->def.number, level->def);
        if (auto p = levelProblem(s, *level)) return p;
    }
    return slotProblem(s);
}

nlohmann::json GameChecks::stateAsSlot(const LevelEngine& level) {
    nlohmann::json data = nlohmann::json::object();
    for (auto& key : level.def.saveKeys)
        if (auto v = level.field(key)) data[key] = *v;
    return data;
}

std::optional<std::string> GameChecks::levelProblem(scenario::Session& s, const LevelEngine& level) {
    // A state the level could not continue from is a state play should never reach.
    std::string why = savedGameProblem(level.def, stateAsSlot(level));
    if (!why.empty())
        return "level " + std::to_string(level.def.number) + " holds a state it could not continue: " + why;
    // The panel once play runs and nothing is in flight: icon GME_ARRAY[k] on slot marker k, no other icon on
    // a marker it does not live on.
    Stage& stage = *s.stage();
    int frame = level.GAME_LEVEL->currentFrame();
    bool playing =
        level.GME_STARTED && level.GME_PAN_CLIP && frame >= 2 && frame <= level.def.roomCount() + 1;
    if (!playing || stage.runningTweens() > 0 || stage.pointerIsDown()) return std::nullopt;
    Clip& content = *level.GME_PAN_CLIP;
    auto at = [](const Clip& a, const Clip& b) { return a.x() == b.x() && a.y() == b.y(); };
    for (size_t k = 0; k < level.GME_ARRAY.size(); ++k) {
        int item = level.GME_ARRAY[k];
        ClipPtr icon = content.child("md" + std::to_string(item));
        ClipPtr marker = content.child("nn" + std::to_string(k));
        if (!icon || !marker || !at(*icon, *marker))
            return "the panel does not show item " + std::to_string(item) + " on slot " + std::to_string(k) +
                   " where GME_ARRAY has it";
    }
    for (int item = 1; item <= level.GME_TOTAL; ++item) {
        if (std::find(level.GME_ARRAY.begin(), level.GME_ARRAY.end(), item) != level.GME_ARRAY.end())
            continue;
        ClipPtr icon = content.child("md" + std::to_string(item));
        if (!icon || (icon->x() == icon->prop("dx") && icon->y() == icon->prop("dy"))) continue;
        for (size_t k = 0;; ++k) {
            ClipPtr marker = content.child("nn" + std::to_string(k));
            if (!marker) break;
            if (at(*icon, *marker))
                return "the panel shows item " + std::to_string(item) + " on slot " + std::to_string(k) +
                       ", which GME_ARRAY does not hold";
        }
    }
    return std::nullopt;
}

// Every record on the device reads back whole, holds what the game last wrote, and a level's slot is one
// the level would continue.
std::optional<std::string> GameChecks::slotProblem(scenario::Session& s) {
    Log quiet;
    auto device = s.storeOnDevice(quiet);
    for (const std::string& name : s.recordsOnDevice()) {
        const Record& read = device->record(name);
        if (read.unreadable()) return "record " + name + " does not read back: " + read.problem();
        if (read.data() != s.store().record(name).data())
            return "record " + name + " on the device is not what the game wrote";
        for (auto& [number, def] : seen_) {
            if (def.slot != name || read.size() == 0) continue;
            const auto* complete = read.get("GameComplete");
            if (complete && *complete == true) continue;  // not a saved game, and the level treats it so
            std::string why = savedGameProblem(def, read.data());
            if (!why.empty()) return "slot " + name + " would not be continued: " + why;
        }
    }
    return std::nullopt;
}

}  // namespace km::play
