// Level 1's content as the code sees it: every instance name, label and frame that the engine and level 1's
// scripts address exists where they look for it, in three states of the game.
#include "tests/level1/level1_test.hpp"
#include "tests/support/content_walk.hpp"

namespace km::test {
namespace {

using namespace level1;

TEST(Level1Content, ItemPicturesAreCentredAndFitASlot) {
    expectItemPicturesFitASlot(gameLibrary(), "L1Item", 21);
}

class Level1ContentWalk : public ContentWalk {
protected:
    Level1ContentWalk() : ContentWalk({gameLibrary, gameLevels, 1}) {}
};

TEST_F(Level1ContentWalk, TheEngineFindsEverythingItAddresses) {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    for (const std::string& p : engine()->contentProblems()) ADD_FAILURE() << p;
}

// A fresh game: every close-up at its waiting state.
TEST_F(Level1ContentWalk, EveryScriptFindsItsClipsInAFreshGame) {
    walkWithFlagsUpTo(0);
}

// The snake has moved and the basket is free, its sign showing; nothing later is done.
TEST_F(Level1ContentWalk, EveryScriptFindsItsClipsWithTheBasketFree) {
    walkWithFlagsUpTo(BasketAvailable);
}

// Everything solved but the door, which shows in the room still shut.
TEST_F(Level1ContentWalk, EveryScriptFindsItsClipsWithEverythingSolved) {
    walkWithFlagsUpTo(DoorLockSolved);
}

}  // namespace
}  // namespace km::test
