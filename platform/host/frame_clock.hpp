// Game time from real time. It follows the real clock one to one, except that a stall (a suspended process,
// a machine waking from sleep) counts as at most kMaxStep, so the game does not race through hours of frame
// ticks and timers at once.
#pragma once

#include <algorithm>

#include "platform/display/stage.hpp"

namespace km {

class FrameClock {
public:
    static constexpr Micros kMaxStep = 250'000;

    explicit FrameClock(Micros realStart) : lastReal_(realStart) {}
    // The game time for a reading of the real clock (readings never go back; one that does counts as 0).
    Micros advance(Micros real) {
        game_ += std::clamp<Micros>(real - lastReal_, 0, kMaxStep);
        lastReal_ = std::max(lastReal_, real);
        return game_;
    }
    Micros game() const { return game_; }

private:
    Micros lastReal_;
    Micros game_ = 0;
};

}  // namespace km
