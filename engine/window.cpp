// The inspection window: one frame per inspectable item, its scripts, the close button and the release rule.
#include <charconv>

#include "engine/level_engine.hpp"

namespace km {

// A missing panel counts as shut, which lets windowFrame use the clip without a null check of its
// own.
bool LevelEngine::windowShut() const {
    auto w = levelChild("IN_WIN_PAN");
    return !w || w->currentLabel() == "empty";
}

int LevelEngine::windowFrame() const {
    return windowShut() ? 0 : levelChild("IN_WIN_PAN")->currentFrame();
}

void LevelEngine::IN_WIN_PAN_FUN() {
    ClipPtr window = GAME_LEVEL->ptr("IN_WIN_PAN");
    Z_IN_WIN_CLIP = GME_IW_CLIP = window;
    // The scripts capture the window weakly, so they do not keep it alive and do nothing once it
    // is gone.
    std::weak_ptr<Clip> weak = window;
    std::vector<LabelScript> scripts;
    for (int f = 1; f <= def.windowFrames(); ++f) {
        std::string name = "IN_WIN_" + std::to_string(f) + "_FUN";
        scripts.push_back({"a" + std::to_string(f), name, [this, f, weak, name] {
                               auto w = weak.lock();
                               if (!w) return;
                               w->gotoAndStop("a" + std::to_string(f));
                               auto it = windows_.find(f);
                               // A frame without an entry in windows_ just stands at its label.
                               if (it == windows_.end()) return;
                               Place p(*this, Place::Kind::Window, f, w, name, owner_);
                               if (it->second.open) it->second.open(p);
                               // The sub-clip in_f is looked up only when there are scripts to
                               // bind to it, and after the frame's open script has run.
                               if (it->second.sub.empty()) return;
                               ClipPtr sub = w->ptr("in_" + std::to_string(f));
                               p.bind(*sub, name + "_", it->second.sub);
                           }});
    }
    shell.bindLabels(*window, owner_, scripts);
}

void LevelEngine::CLOSE_BTN_FUN() {
    GME_IN_WIN_PRESSED = false;
    GME_IN_WIN_NUM = 0;
    GAME_LEVEL->at("CloseBtn").setVisible(false);
    // windowShut tests for this label, so from here on windowFrame gives 0.
    GAME_LEVEL->at("IN_WIN_PAN").gotoAndStop("empty");
}

// kinds[j] 0: values[j] is an item that must be taken; 2: "item_piece" must be taken; 1 never counts.
bool LevelEngine::windowRuleHolds(int frame) const {
    const Table& r = cell(GME_IN_WIN_OBJ_ARR, size_t(frame));
    const Table& kinds = cell(r, 0);
    const Table& values = cell(r, 1);
    // Without this check an empty rule would hold, since 0 entries would equal a size of 0.
    if (!kinds.is_array() || kinds.empty()) return false;
    size_t count = 0;
    for (size_t j = 0; j < kinds.size(); ++j) {
        const Table& v = cell(values, j);
        switch (num(kinds, j)) {
            case 0:
                count += taken(num(v));
                break;
            case 2: {
                std::string s = str(v);
                auto under = s.find('_');
                int item = 0, piece = 0;
                // This leaves only the switch: the entry stays uncounted, so the rule cannot hold.
                if (under == std::string::npos) break;
                // "5_2" reads as item 5, piece 2; a part that does not start with a number stays
                // 0.
                std::from_chars(s.data(), s.data() + under, item);
                std::from_chars(s.data() + under + 1, s.data() + s.size(), piece);
                count += taken(item, piece);
                break;
            }
            default:
                break;
        }
    }
    // Every entry has to count, so a single entry of kind 1 keeps the rule from ever holding.
    return count == kinds.size();
}

void LevelEngine::IN_WIN_OBJ_FUN() {
    int f = windowFrame();
    // In level 1, frame 3 holds once item 21 is taken, and the third entry of GME_IN_WIN_ARR then
    // names item 20 for the splice.
    if (f != 0 && windowRuleHolds(f)) OBJECT_SPLICE_FUN(num(GME_IN_WIN_ARR, size_t(f)));
}

}  // namespace km
