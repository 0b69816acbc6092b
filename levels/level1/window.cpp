// The inspection window: the note, the diary, the puzzle box and the picture card seen large.
#include "levels/level1/level1.hpp"

namespace km::level1 {

void Level1::defineWindows() {
    // The note: reading it is the clue for the button panel, every time.
    defineWindow(1, {.open = {}, .sub = {{"a1", [](Place& p) {
                                              p.stop();
                                              p.setFlag(NoteRead);
                                          }}}});
    // The diary: the tiny key opens its clasp, and the page shows the bookcase's order.
    defineWindow(
        2, {.open = {},
            .sub = {{"a1", [](Place& p) { p.flag(DiaryOpened) ? p.stopAt("a3") : p.waitFor(DiaryKey); }},
                    {"a2", [](Place& p) { p.working(DiaryOpened); }},
                    {"a3", [](Place& p) { p.done(); }}}});
    // The puzzle box, open: the red glass lies inside. Taking it lets the box go (the window's rule).
    defineWindow(3, {.open = {}, .sub = {{"a1", [](Place& p) {
                                              p.stop();
                                              p.offer({RedGlass});
                                          }}}});
    // The picture card: the red glass laid over it brings out the door lock's tiles.
    defineWindow(
        4, {.open = {},
            .sub = {{"a1", [](Place& p) { p.flag(CardRevealed) ? p.stopAt("a3") : p.waitFor(RedGlass); }},
                    {"a2", [](Place& p) { p.working(CardRevealed); }},
                    {"a3", [](Place& p) { p.done(); }}}});
}

}  // namespace km::level1
