// The inspection window: the pocket watch and the sketch card seen large.
#include "levels/level3/level3.hpp"

namespace km::level3 {

void Level3::defineWindows() {
    // The pocket watch: a click opens its lid, which shows the figures for zoom shot 30; the icon keeps the
    // open look.
    defineWindow(1, {.open = {},
                     .sub = {{"a1",
                              [](Place& p) {
                                  if (p.flag(WatchOpened)) return p.stopAt("a2");
                                  p.stop();
                                  p.trigger([](Place& q) {
                                      q.setFlag(WatchOpened);
                                      q.stopAt("a2");
                                  });
                              }},
                             {"a2", [](Place& p) {
                                  p.stop();
                                  p.level().ObjectTakenOuterFun();
                              }}}});
    // The sketch card: seeing it is the clue for the tiles of zoom shot 22.
    defineWindow(2, {.open = [](Place& p) { p.setFlag(SketchCardSeen); }, .sub = {}});
}

}  // namespace km::level3
