// The ways through the menus that the scripts of the tools, tests and benchmarks start with, as scenario
// lines: from the start of the app (its first interstitial closed) to the level select, and on to level 1's
// play page (level 1 is always open).
#pragma once

#include <string>

namespace km::scenario {

inline std::string wayToLevelSelect() {
    return "until main.label = a2 within 5000\n"
           "close-ad\n"
           "tap play_btn\n"
           "tap next_btns\n";
}

inline std::string wayToLevel1() {
    return wayToLevelSelect() +
           "tap L1\n"
           "until Loadpan_mc.label = a1 within 3000\n";
}

}  // namespace km::scenario
