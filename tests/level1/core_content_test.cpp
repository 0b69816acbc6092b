// Level 1's content as the code sees it: every instance name, label and frame that the engine and level 1's
// scripts address exists where they look for it. The engine checks the structure it knows from the tables;
// the walk below runs every label script of every zoom shot, in-room object and window frame on the real
// content, in three states of the game, and any name a script reaches for and misses is a content error.
#include <algorithm>
#include <map>
#include <string>

#include "tests/level1/level1_test.hpp"

namespace km::test {
namespace {

using namespace level1;

// Icons, the drag copy, pickups and the window all place an item's picture at its origin, and a slot holds
// 64 pixels: a picture off centre or too wide would stick out of its slot, and one with nothing drawn at the
// centre of its box would let a tap there (the runner's and the player's) fall through.
TEST(Level1Content, ItemPicturesAreCentredAndFitASlot) {
    Stage stage(gameLibrary());
    for (int i = 1; i <= 21; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        ClipPtr picture = stage.create("L1Item" + std::to_string(i));
        auto box = picture->bounds(picture.get());
        ASSERT_TRUE(box);
        EXPECT_GE(box->x, -32);
        EXPECT_GE(box->y, -32);
        EXPECT_LE(box->x + box->w, 32);
        EXPECT_LE(box->y + box->h, 32);
        EXPECT_NEAR(box->x + box->w / 2, 0, 8);
        EXPECT_NEAR(box->y + box->h / 2, 0, 8);
        EXPECT_TRUE(picture->hitTarget({box->x + box->w / 2, box->y + box->h / 2}));  // where taps land
    }
    EXPECT_EQ(stage.log().contentErrors(), 0);
}

class Level1ContentWalk : public Level1Test {
protected:
    // The labels of a clip's symbol in frame order.
    static std::vector<std::string> labelsOf(const Clip& c) {
        std::vector<std::pair<int, std::string>> byFrame;
        for (auto& [l, f] : c.symbol()->labels) byFrame.emplace_back(f, l);
        std::sort(byFrame.begin(), byFrame.end());
        std::vector<std::string> out;
        for (auto& [f, l] : byFrame) out.push_back(l);
        return out;
    }
    // Sends a clip to each of its labels in turn, each as an event of its own, so that every script bound
    // there runs with what it addresses.
    void visitLabels(const ClipPtr& c) {
        ASSERT_TRUE(c);
        for (const std::string& l : labelsOf(*c)) {
            SCOPED_TRACE(c->path() + " at " + l);
            stage().dispatch("visit", [&] { c->gotoAndStop(l); });
        }
    }
    void walkRoom(int k) {
        stage().dispatch("enter", [&] { level()->CLIP_FUN(k); });
        const RoomDef& r = level()->def.rooms[size_t(k)];
        for (int n : r.shots) {
            ClipPtr z = clip(zoom(n));
            ASSERT_TRUE(z) << zoom(n);
            if (n > r.last) {  // an in-room object acts in the room itself
                visitLabels(z);
                continue;
            }
            stage().dispatch("open", [&] { level()->ZOOM_PRESS_FUN(*z); });
            visitLabels(clip(closeUp(n)));
            stage().dispatch("close", [&] {
                level()->DOWN_CLIP.reset();
                level()->DOWN_SET_FUN();
            });
        }
    }
    void walkWindow() {
        for (int f = 1; f <= level()->def.windowFrames(); ++f) {
            stage().dispatch("inspect", [&] { level()->GME_IW_CLIP->gotoAndStop("a" + std::to_string(f)); });
            visitLabels(clip(windowFrame(f)));
            stage().dispatch("close", [&] { level()->CLOSE_BTN_FUN(); });
        }
    }
    void walk(const std::vector<int>& flags) {
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        for (int j : flags) level()->setFlag(j);
        for (int k = 1; k <= 3; ++k) walkRoom(k);
        walkWindow();
    }
};

TEST_F(Level1ContentWalk, TheEngineFindsEverythingItAddresses) {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    for (const std::string& p : level()->contentProblems()) ADD_FAILURE() << p;
}

// A fresh game: every close-up at its waiting state.
TEST_F(Level1ContentWalk, EveryScriptFindsItsClipsInAFreshGame) {
    walk({});
}

// The snake has moved and the basket is free, its sign showing; nothing later is done.
TEST_F(Level1ContentWalk, EveryScriptFindsItsClipsWithTheBasketFree) {
    std::vector<int> flags;
    for (int j = 1; j <= BasketAvailable; ++j) flags.push_back(j);
    walk(flags);
}

// Everything solved but the door, which shows in the room still shut.
TEST_F(Level1ContentWalk, EveryScriptFindsItsClipsWithEverythingSolved) {
    std::vector<int> flags;
    for (int j = 1; j <= DoorLockSolved; ++j) flags.push_back(j);
    walk(flags);
}

}  // namespace
}  // namespace km::test
