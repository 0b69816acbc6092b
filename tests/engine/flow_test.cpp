// Level flow: the play page, the start of play, score and countdown, the heads-up display, the offline
// notice, the level end and the final page.
#include "tests/engine/engine_test.hpp"

namespace km::test {
namespace {

class Flow : public EngineTest {};

TEST_F(Flow, NewGameStartsInRoomOne) {
    startLevel();
    newGame();
    EXPECT_EQ(lclip()->currentLabel(), "a1");
    EXPECT_TRUE(shell().GAME_STARTED);
    EXPECT_TRUE(level()->gid.running());
}

}  // namespace
}  // namespace km::test
