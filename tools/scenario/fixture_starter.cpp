/*
 * Makes a game that puts its one clip on the stage during construction and leaves every other Game
 * query at its empty default.
 */
#include "tools/scenario/game.hpp"

namespace km::scenario {

namespace {

class FixtureGame : public Game {
public:
    explicit FixtureGame(Stage& stage) : main_(stage.create("Main", "main")) { stage.root().addChild(main_); }
    ClipPtr mainTimeline() override { return main_; }

private:
    ClipPtr main_;
};

}  // namespace

GameStarter fixtureStarter() {
    return [](World& world) { return std::make_unique<FixtureGame>(world.stage); };
}

}  // namespace km::scenario
