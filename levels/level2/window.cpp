// The inspection window: the feather card, the mews map and the ledger seen large.
#include "levels/level2/level2.hpp"

namespace km::level2 {

void Level2::defineWindows() {
    // The feather card: seeing it is the clue for the yard's bell board.
    defineWindow(1, {.open = [](Place& p) { p.setFlag(FeatherCardSeen); }, .sub = {}});
    // The mews map: seen large it stays unfolded on its icon, and it is the clue for the bell ropes.
    defineWindow(2, {.open =
                         [](Place& p) {
                             p.setFlag(MewsMapSeen);
                             p.level().ObjectTakenOuterFun();
                         },
                     .sub = {}});
    // The ledger: a click opens it, and the loose page inside can be taken; then the ledger leaves the panel.
    defineWindow(3, {.open = {},
                     .sub = {{"a1",
                              [](Place& p) {
                                  if (p.flag(LedgerOpened)) return p.stopAt("a3");
                                  p.stop();
                                  p.trigger([](Place& q) {
                                      q.setFlag(LedgerOpened);
                                      q.playFrom("a2");
                                  });
                              }},
                             {"a2", [](Place& p) { p.gateOff(); }},
                             {"a3", [](Place& p) {
                                  p.stop();
                                  p.gateOn();
                                  p.level().ObjectTakenOuterFun();
                                  p.offer({LedgerPage});
                              }}}});
}

}  // namespace km::level2
