// Level 2's content as the code sees it: every instance name, label, frame and drop area that the engine
// and level 2's scripts address exists where they look for it, in three states of the game.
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

}  // namespace
}  // namespace km::test
