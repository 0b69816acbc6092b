// Level 2's content as the code sees it: every instance name, label, frame and drop area that the engine
// and level 2's scripts address exists where they look for it, in three states of the game.
#include <functional>
#include <regex>

#include "tests/level2/level2_test.hpp"
#include "tests/support/content_walk.hpp"

namespace km::test {
namespace {

using namespace level2;

TEST(Level2Content, ItemPicturesAreCentredAndFitASlot) {
    expectItemPicturesFitASlot(gameLibrary(), "L2Item", 23);
}

class Level2ContentWalk : public ContentWalk {
protected:
    Level2ContentWalk() : ContentWalk({gameLibrary, gameLevels, 2}) {}
};

TEST_F(Level2ContentWalk, TheEngineFindsEverythingItAddresses) {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    for (const std::string& p : engine()->contentProblems()) ADD_FAILURE() << p;
}

// A fresh game: every close-up at its waiting state.
TEST_F(Level2ContentWalk, EveryScriptFindsItsClipsInAFreshGame) {
    walkWithFlagsUpTo(0);
}

// Halfway: the hatch open, the tile box and the door still to come.
TEST_F(Level2ContentWalk, EveryScriptFindsItsClipsHalfway) {
    walkWithFlagsUpTo(HatchOpened);
}

// Everything solved but the door key, the lock's keyhole showing.
TEST_F(Level2ContentWalk, EveryScriptFindsItsClipsWithTheLockSolved) {
    walkWithFlagsUpTo(DoorLockSolved);
}

// What the player taps, drops on or picks up (puzzle buttons and tiles, triggers, drop areas, pickups) stays
// clear of the advertising banner at the foot of the scene and of the down arrow, at every label of every
// close-up and in every room view, in the three states of the walks above.
class Level2ClearOfTheBanner : public Level2ContentWalk {
protected:
    void expectClear(const Clip& root) {
        static const std::regex touched("c[0-9]+|m[1-6]|obj[0-9]+_[0-9]+|hitMc|clickmc");
        const Rect banner{240, 430, 320, 50}, downArrow{594, 414, 52, 52};
        std::function<void(const Clip&)> walk = [&](const Clip& c) {
            if (!c.visible() || c.alpha() <= 0) return;
            if (std::regex_match(c.name(), touched))
                // a masked clip (a swap tile) shows and takes touches only inside its mask
                if (auto box =
                        c.mask() ? std::optional<Rect>(c.stageMatrix().mapRect(*c.mask())) : c.bounds()) {
                    EXPECT_FALSE(box->intersects(banner)) << c.path() << " at " << c.parent()->currentLabel();
                    EXPECT_FALSE(box->intersects(downArrow))
                        << c.path() << " at " << c.parent()->currentLabel();
                }
            for (const ClipPtr& k : c.children()) walk(*k);
        };
        walk(root);
    }
    void checkEveryRoom() {
        LevelEngine& level = *engine();
        for (int k = 1; k <= level.def.roomCount(); ++k) {
            stage().dispatch("enter", [&] { level.CLIP_FUN(k); });
            expectClear(*clip("Clip" + std::to_string(k)));
            const RoomDef& r = level.def.rooms[size_t(k)];
            for (int n : r.shots) {
                if (n > std::max(r.last, r.widerLast)) continue;
                stage().dispatch("open", [&] { level.ZOOM_PRESS_FUN(*clip(zoom(n))); });
                ClipPtr c = clip(closeUp(n));
                ASSERT_TRUE(c) << closeUp(n);
                for (const std::string& l : labelsOf(*c)) {
                    stage().dispatch("visit", [&] { c->gotoAndStop(l); });
                    expectClear(*c);
                }
                stage().dispatch("close", [&] {
                    level.DOWN_CLIP.reset();
                    level.DOWN_SET_FUN();
                });
            }
        }
    }
};

TEST_F(Level2ClearOfTheBanner, InEveryStateOfTheWalks) {
    for (int upTo : {0, int(HatchOpened), int(DoorLockSolved)}) {
        SCOPED_TRACE("flags up to " + std::to_string(upTo));
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        for (int j = 1; j <= upTo; ++j) engine()->setFlag(j);
        checkEveryRoom();
    }
}

}  // namespace
}  // namespace km::test
