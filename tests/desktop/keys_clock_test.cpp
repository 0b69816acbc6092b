#include <gtest/gtest.h>

#include "platform/host/frame_clock.hpp"
#include "platform/sdl/keys.hpp"

namespace km {
namespace {

TEST(KeysTest, MapsTheKeyboardToTheGamesKeys) {
    const std::vector<std::pair<SDL_Keycode, std::optional<Key>>> cases = {
        {SDLK_ESCAPE, Key::Back},      {SDLK_BACKSPACE, Key::Back}, {SDLK_AC_BACK, Key::Back},
        {SDLK_APPLICATION, Key::Menu}, {SDLK_MENU, Key::Menu},      {SDLK_AC_SEARCH, Key::Search},
        {SDLK_F11, std::nullopt},      {SDLK_SPACE, std::nullopt},  {SDLK_RETURN, std::nullopt},
    };
    for (auto [sdl, key] : cases) EXPECT_EQ(gameKeyFor(sdl), key) << "keycode " << sdl;
}

TEST(FrameClockTest, FollowsRealTimeButSkipsPastAStall) {
    FrameClock clock(1'000'000);
    EXPECT_EQ(clock.advance(1'033'000), 33'000);
    EXPECT_EQ(clock.advance(1'100'000), 100'000);
    // A machine waking after an hour: the game moves on by one step, not an hour of ticks.
    EXPECT_EQ(clock.advance(3'601'100'000), 100'000 + FrameClock::kMaxStep);
    EXPECT_EQ(clock.advance(3'601'110'000), 110'000 + FrameClock::kMaxStep);
    // A reading that goes back does not move the game back, nor forward later.
    EXPECT_EQ(clock.advance(3'600'000'000), 110'000 + FrameClock::kMaxStep);
    EXPECT_EQ(clock.advance(3'601'120'000), 120'000 + FrameClock::kMaxStep);
}

}  // namespace
}  // namespace km
