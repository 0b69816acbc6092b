// Dragging items and their use records: every drop layout of the fixture hitting, the ways a drop misses,
// records that fit no drop test, a drag cancelled at the screen edge and icons that never drag.
#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

// Each row of kDrops describes one drop: how to set the scene up, which item to release where, and
// what must follow. A single parameterized test drags every row the same way and then checks flag,
// target clip, panel, icon and drag copy. The helpers here build states that several rows share,
// such as a window opened over the scene. A row's setup has to run before its release point is
// computed, because drop areas are looked up among the clips present at that moment. Two separate
// tests cover a cancelled drag and presses that must not start one.
class Drops : public EngineTest {
public:
    // A missing area is recorded as a failure and the origin is returned, so the test reports the
    // path and goes on instead of dereferencing null.
    Point areaOf(const std::string& path) {
        ClipPtr area = clip(path + ".hitMc");
        if (!area) ADD_FAILURE() << "no drop area " << path;
        return area ? centreOf(*area) : Point{};
    }
    void openWindowOn(int item) {
        press(item);
        release();
    }
    // Puts item 2 straight into slot 0 without collecting it. Both pieces are marked as taken
    // whatever the count, so holdPieces(1) describes a player who found both and has already
    // placed one.
    void holdPieces(int pieces) {
        level()->OBJECTTAKE_ARR[2] = row(1, 1);
        level()->SameCount = pieces;
        level()->GME_ARRAY.insert(level()->GME_ARRAY.begin(), 2);
        stage().dispatch("pieces", [&] { level()->OBJ_ARRANGE_FUN(); });
    }
    void toMirror() {
        setFlags({17});
        goRight();
        openZoom(7);
    }
};

// Panel membership and icon visibility together tell the three apart: UsedUp is out of the panel
// but visible, KeptHidden is in the panel but invisible, InSlot is both in the panel and visible.
enum class Fate {
    UsedUp,      // the icon shows again at home, the item has left the panel
    KeptHidden,  // the item keeps its slot, unseen
    InSlot,      // the icon shows in its slot (a miss; or a piece of several)
};

// The target must exist once setUp has run, even for a miss, because its frame is compared before
// and after the drag.
struct Drop {
    const char* name;
    std::function<void(Drops&)> setUp;
    int item;
    std::function<Point(Drops&)> at;
    bool hit;
    int flag;            // set by a hit; a miss leaves it as it was
    std::string target;  // the clip a hit plays on
    bool plays;          // whether it does (a miss never plays it)
    Fate fate;
    std::function<bool(Drops&)> more = {};  // anything else the drop must have done
};
// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const Drop& d, std::ostream* os) {
    *os << d.name;
}

class DropTests : public Drops, public ::testing::WithParamInterface<Drop> {};

TEST_P(DropTests, TakeTheItemOrGiveItBack) {
    const Drop& d = GetParam();
    startLevel();
    newGame();
    d.setUp(*this);
    // The baselines are read after setUp, so flags and slots the setup itself changed do not count
    // as effects of the drop.
    int slotBefore = slotOf(d.item);
    bool flagBefore = level()->flag(d.flag);
    ClipPtr target = clip(d.target);
    ASSERT_TRUE(target) << d.target;
    int frameBefore = target->currentFrame();

    drag(d.item, d.at(*this));

    // Where setUp already set the flag, as in LensTakesItAgain, this only proves that the drop
    // does not clear it.
    EXPECT_EQ(level()->flag(d.flag), d.hit || flagBefore);
    if (d.plays) {
        EXPECT_GT(target->currentFrame(), frameBefore) << d.target << " plays on";
    } else {
        EXPECT_EQ(target->currentFrame(), frameBefore) << d.target << " stays";
    }
    Clip& icon = level()->icon(d.item);
    std::vector<int> held = panel();
    bool inPanel = std::find(held.begin(), held.end(), d.item) != held.end();
    EXPECT_EQ(inPanel, d.fate != Fate::UsedUp);
    EXPECT_EQ(icon.visible(), d.fate != Fate::KeptHidden);
    if (d.fate == Fate::UsedUp) {
        EXPECT_EQ(icon.x(), icon.prop("dx")) << "at home";
    } else if (d.fate == Fate::InSlot) {
        // A hit can end here too: PieceFirstOfTwo spends one piece, and the icon stays for the
        // other.
        EXPECT_EQ(slotOf(d.item), slotBefore);
    }
    // Only a miss guarantees an open gate at this point. After a hit the target may still be
    // playing with the gate closed, as GroupComplete expects.
    if (!d.hit) {
        EXPECT_TRUE(gateOpen());
    }
    if (d.more) {
        EXPECT_TRUE(d.more(*this));
    }
    EXPECT_EQ(clip("called")->x(), 1000) << "the copy is parked";
    EXPECT_FALSE(level()->PAN_PRESSED);
}

// The chest's script waits for the key, which a spoiled record no longer names: a content error says so.
bool expectsWaitForComplaint(Drops& t) {
    t.expectContentError("waits for item 1");
    return true;
}

// Where the statue's drop area lies on the screen, in room 1.
Point statue(Drops&) {
    // The point is fixed rather than looked up, so a row can aim at it from the other room as
    // well.
    return {485, 260};
}

const Drop kDrops[] = {
    // every layout hitting
    {"CloseUp", [](Drops& t) { t.give({1}), t.openZoom(1); }, 1,
     [](Drops& t) { return t.areaOf(t.closeUp(1)); }, true, 1, "Clip1.m1.m1_1", true, Fate::UsedUp},
    {"Room", [](Drops& t) { t.give({4}); }, 4, [](Drops& t) { return t.areaOf("Clip1.m8"); }, true, 6,
     "Clip1.m8", true, Fate::UsedUp},
    {"PieceFirstOfTwo", [](Drops& t) { t.holdPieces(2), t.openZoom(3); }, 2,
     [](Drops& t) { return t.areaOf(t.closeUp(3)); }, true, 2, "Clip1.m3.m3_1", false, Fate::InSlot,
     [](Drops& t) {
         // Of two pieces one is left, so the count and the icon's text both go from 2 to 1.
         return t.visible(t.closeUp(3) + ".coin1") && t.level()->SameCount == 1 && t.level()->SAME_HIT_ARR &&
                t.clip("PAN_MC.CONT_MC.md2.stxt")->text() == "1";
     }},
    {"PieceLast",
     [](Drops& t) {
         // One piece left and flag 2 set is the state PieceFirstOfTwo ends in. This drop then sets
         // flag 3, and with the count at 0 also flag 4.
         t.holdPieces(1);
         t.setFlags({2});
         t.openZoom(3);
     },
     2, [](Drops& t) { return t.areaOf(t.closeUp(3)); }, true, 3, "Clip1.m3.m3_1", true, Fate::UsedUp,
     [](Drops& t) {
         return t.visible(t.closeUp(3) + ".coin2") && t.level()->flag(4) && t.level()->SameCount == 0 &&
                !t.level()->SAME_HIT_ARR;
     }},
    {"StateClip", [](Drops& t) { t.give({3}), t.openZoom(4); }, 3,
     [](Drops& t) { return t.areaOf(t.closeUp(4)); }, true, 5, "Clip1.m4.m4_1.s_3", true, Fate::UsedUp,
     [](Drops& t) {
         // The socket plays to its last label, which opens the gate again (found by the monkey: it stopped
         // half way, the gate closed for good).
         t.wait(1000);
         return t.label(t.closeUp(4)) == "a1" && t.label(t.closeUp(4) + ".s_3") == "a3" && t.gateOpen();
     }},
    {"GroupNotYetComplete", [](Drops& t) { t.give({9}), t.openZoom(4); }, 9,
     [](Drops& t) { return t.areaOf(t.closeUp(4)); }, true, 10, "Clip1.m4.m4_1", false, Fate::UsedUp,
     [](Drops& t) {
         return t.visible(t.closeUp(4) + ".s_9") && t.label(t.closeUp(4)) == "a1" && t.gateOpen();
     }},
    {"GroupComplete",
     [](Drops& t) {
         // Flag 10 is what item 9 sets in the row above. With it in place, item 10 sets 11 and
         // completes the pair, which sets 12 and plays the close-up.
         t.give({10});
         t.setFlags({10});
         t.openZoom(4);
     },
     10, [](Drops& t) { return t.areaOf(t.closeUp(4)); }, true, 11, "Clip1.m4.m4_1", true, Fate::UsedUp,
     [](Drops& t) { return t.visible(t.closeUp(4) + ".s_10") && t.level()->flag(12) && !t.gateOpen(); }},
    {"Window",
     [](Drops& t) {
         t.give({7, 8}), t.openWindowOn(7);
     },
     8, [](Drops& t) { return t.areaOf("IN_WIN_PAN.in_2"); }, true, 13, "IN_WIN_PAN.in_2", true,
     Fate::UsedUp},
    {"LentWindowHalf",
     [](Drops& t) {
         // Item 11 has two uses, flag 18 in this window and flag 19 at the mirror. Each row
         // performs just one of them, so the item must keep its slot.
         t.give({7, 11}), t.openWindowOn(7);
     },
     11, [](Drops& t) { return t.areaOf("IN_WIN_PAN.in_2"); }, true, 18, "IN_WIN_PAN.in_2", true,
     Fate::KeptHidden},
    {"LentCloseUpHalf", [](Drops& t) { t.give({11}), t.toMirror(); }, 11,
     [](Drops& t) { return t.areaOf(t.closeUp(7)); }, true, 19, "Clip2.m7.m7_1", true, Fate::KeptHidden},
    {"LensTakesItAgain",
     [](Drops& t) {
         t.give({12});
         t.setFlags({14});
         t.goRight();
         t.openZoom(5);
     },
     12, [](Drops& t) { return t.areaOf(t.closeUp(5)); }, true, 14, "Clip2.m5.m5_1", true, Fate::KeptHidden},
    {"LensWindow",
     [](Drops& t) {
         t.give({5, 13}), t.openWindowOn(5);
     },
     13, [](Drops& t) { return t.areaOf("IN_WIN_PAN.in_1"); }, true, 16, "IN_WIN_PAN.in_1", true,
     Fate::KeptHidden},

    // the ways a drop misses
    {"CloseUpAtAnotherLabel",
     [](Drops& t) {
         t.give({1});
         t.openZoom(1);
         t.stage().dispatch("a3", [&] { t.clip(t.closeUp(1))->gotoAndStop("a3"); });
     },
     1, [](Drops& t) { return t.areaOf(t.closeUp(1)); }, false, 1, "Clip1.m1.m1_1", false, Fate::InSlot},
    {"WindowOpenOverTheScene",
     [](Drops& t) {
         // Without the window this is the CloseUp row, which hits; the open window alone turns it
         // into a miss.
         t.give({1, 5});
         t.openZoom(1);
         t.openWindowOn(5);
     },
     1, [](Drops& t) { return t.areaOf(t.closeUp(1)); }, false, 1, "Clip1.m1.m1_1", false, Fate::InSlot},
    {"FlagAlreadySet",
     [](Drops& t) {
         // Item 9's own flag is set beforehand, so the drop that lands in GroupNotYetComplete is
         // refused. The row watches 12, the flag of the completed pair, which must stay unset.
         t.give({9});
         t.setFlags({10});
         t.openZoom(4);
     },
     9, [](Drops& t) { return t.areaOf(t.closeUp(4)); }, false, 12, "Clip1.m4.m4_1", false, Fate::InSlot},
    {"RoomDropInAnotherRoom", [](Drops& t) { t.give({4}), t.goRight(); }, 4, statue, false, 6, "Clip2", false,
     Fate::InSlot},
    {"RoomDropWithAZoomShotOpen", [](Drops& t) { t.give({4}), t.openZoom(1); }, 4, statue, false, 6,
     "Clip1.m8", false, Fate::InSlot},
    {"AnotherZoomShot", [](Drops& t) { t.give({1}), t.openZoom(3); }, 1,
     [](Drops& t) { return t.areaOf(t.closeUp(3)); }, false, 1, "Clip1.m3.m3_1", false, Fate::InSlot},
    {"WindowDropOnAnotherFrame",
     [](Drops& t) {
         // Item 8 belongs on in_2, but item 5 opens the window on in_1.
         t.give({5, 8}), t.openWindowOn(5);
     },
     8, [](Drops& t) { return t.areaOf("IN_WIN_PAN.in_1"); }, false, 13, "IN_WIN_PAN.in_1", false,
     Fate::InSlot},

    // records that fit no drop test leave the item in the panel
    {"NoLayoutFits",
     [](Drops& t) {
         // The record is replaced on the running level, so it has to happen after startLevel and
         // before the drag.
         t.level()->OBJECT_PROC_ARR[1] = row(1, 3, 3, 3, row(1), row(1), row("a1"));
         t.give({1});
         t.openZoom(1);
     },
     1, [](Drops& t) { return t.areaOf(t.closeUp(1)); }, false, 1, "Clip1.m1.m1_1", false, Fate::InSlot,
     expectsWaitForComplaint},
    {"UnknownHitMode",
     [](Drops& t) {
         t.level()->OBJECT_PROC_ARR[1] = row(7, 1, 1, 1, row(1), row(1), row("a1"));
         t.give({1});
         t.openZoom(1);
     },
     1, [](Drops& t) { return t.areaOf(t.closeUp(1)); }, false, 1, "Clip1.m1.m1_1", false, Fate::InSlot,
     expectsWaitForComplaint},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, DropTests, ::testing::ValuesIn(kDrops),
                         [](const auto& drop) { return std::string(drop.param.name); });

TEST_F(Drops, ADragAcrossTheScreenEdgeIsCancelledAndItsReleaseDoesNothing) {
    startLevel();
    newGame();
    give({1});
    openZoom(1);
    press(1);
    EXPECT_TRUE(level()->PAN_PRESSED);
    EXPECT_FALSE(level()->icon(1).visible());
    stage().pointerMove({300, -40});
    until([&] { return !level()->PAN_PRESSED; }, "the drag cancelled");
    EXPECT_EQ(clip("called")->x(), 1000);
    EXPECT_EQ(clip("called")->y(), 0);
    EXPECT_TRUE(level()->icon(1).visible());
    // The pointer goes on to the spot where item 1 would hit, so a drag that was still alive would
    // set flag 1 on release.
    stage().pointerMove(areaOf(closeUp(1)));
    for (int f = 0; f < 10; ++f) stage().runOneFrame();
    release();
    EXPECT_FALSE(level()->flag(1));
    EXPECT_EQ(label(closeUp(1)), "a1");
    EXPECT_EQ(slotOf(1), 0);
}

TEST_F(Drops, IconsDoNotDragWhenTheyOnlyInspectOrTheHomeDialogIsUp) {
    startLevel();
    newGame();
    give({7, 1});
    openWindowOn(7);
    EXPECT_FALSE(level()->PAN_PRESSED) << "an inspectable item opens the window";
    tap("CloseBtn");
    tap("HOME_BTN");
    // The handler is called directly, so its own refusal is tested whatever the open dialog does
    // to pointer input.
    stage().dispatch("press", [&] { level()->PAN_DOWN_FUN(level()->icon(1)); });
    EXPECT_FALSE(level()->PAN_PRESSED);
    stage().dispatch("press", [&] { level()->PAN_DOWN_FUN(level()->icon(7)); });
    EXPECT_EQ(label("IN_WIN_PAN"), "empty");
}

}  // namespace
}  // namespace km::test
