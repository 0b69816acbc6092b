// Level 3's content as the code sees it: every instance name, label, frame and drop area that the engine
// and level 3's scripts address exists where they look for it, in three states of the game.
#include "tests/level3/level3_test.hpp"
#include "tests/support/content_walk.hpp"

namespace km::test {
namespace {

using namespace level3;

TEST(Level3Content, ItemPicturesAreCentredAndFitASlot) {
    expectItemPicturesFitASlot(gameLibrary(), "L3Item", 24);
}

class Level3ContentWalk : public ContentWalk {
protected:
    Level3ContentWalk() : ContentWalk({gameLibrary, gameLevels, 3}) {}
};

TEST_F(Level3ContentWalk, TheEngineFindsEverythingItAddresses) {
    ASSERT_NO_FATAL_FAILURE(startLevel());
    for (const std::string& p : engine()->contentProblems()) ADD_FAILURE() << p;
}

// A fresh game: every close-up at its waiting state.
TEST_F(Level3ContentWalk, EveryScriptFindsItsClipsInAFreshGame) {
    walkWithFlagsUpTo(0);
}

// Halfway: the bell has its clapper, the watch is still to come.
TEST_F(Level3ContentWalk, EveryScriptFindsItsClipsHalfway) {
    walkWithFlagsUpTo(BellMouthSeen);
}

// Everything done but the gallery key.
TEST_F(Level3ContentWalk, EveryScriptFindsItsClipsBeforeTheLastKey) {
    walkWithFlagsUpTo(EmbersRaked);
}

}  // namespace
}  // namespace km::test
