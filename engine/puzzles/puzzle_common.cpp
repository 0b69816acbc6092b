/*
 * Holds the steps puzzles share: finding numbered parts, switching their clicks on and off, and
 * the ending, which goes from settle through a timer to playFinish.
 */
#include "engine/puzzles/puzzle_common.hpp"

#include <algorithm>

namespace km::puzzle {

// Counts from 1 and gives 0 outside the list; frames start at 1, so a dial with no answer entry
// never matches.
int entry(const std::vector<int>& list, int i) {
    return i >= 1 && i <= int(list.size()) ? list[i - 1] : 0;
}

bool allSet(const PuzzleHost& host, const std::vector<int>& flags) {
    // An empty list passes, so a puzzle without preconditions is not held back.
    return std::all_of(flags.begin(), flags.end(), [&](int f) { return host.flag(f); });
}

std::vector<ClipPtr> parts(const Clip& closeUp, char prefix, int k) {
    std::vector<ClipPtr> out;
    for (int i = 1; i <= k; ++i) out.push_back(closeUp.ptr(prefix + std::to_string(i)));
    return out;
}

void arm(Clip& part, const std::string& handler, const Owner& owner, std::function<void()> onClick) {
    part.setHandCursor(true);
    part.on(PointerType::Click, handler, owner, [fn = std::move(onClick)](const PointerEvent&) { fn(); });
}

void disarm(Clip& part, const std::string& handler) {
    part.setHandCursor(false);
    part.off(PointerType::Click, handler);
}

void settle(PuzzleHost& host, const Owner& owner, const ClipPtr& closeUp, const Ending& ending,
            const std::string& name) {
    host.gateOff();
    if (ending.flagSet) host.setFlag(ending.flagSet);
    if (ending.itemOut) host.removeItem(ending.itemOut);
    if (ending.release) host.releaseDown();
    host.stage().after(owner, ending.delayMs, name,
                       [&host, closeUp, label = ending.finish] { playFinish(host, *closeUp, label); });
}

void playFinish(PuzzleHost& host, Clip& closeUp, const std::string& label) {
    if (host.shown(closeUp)) {
        closeUp.gotoAndPlay(label);
    } else {
        // The finishing label does not play in this case, so its scripts cannot reopen the gate
        // that settle closed.
        host.gateOn();
    }
}

}  // namespace km::puzzle
