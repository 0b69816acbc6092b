// What a puzzle needs of the level that arms it. The level engine implements it; puzzle tests use a small
// fake. A puzzle object lives from its arming until its close-up closes (the zoom shot is closed or the room
// is left): destroying it cancels its timers and tweens, so nothing of it runs after the close-up is gone.
#pragma once

#include <vector>

#include "platform/display/clip.hpp"
#include "platform/display/stage.hpp"

namespace km {

// An armed puzzle. Its constructor arms it on its close-up; its destructor ends it.
class Puzzle {
public:
    virtual ~Puzzle() = default;
    // The parts to press, in order, that solve the puzzle from where it stands, each once the input gate is
    // open again; empty when it cannot be solved from here (a spoiled attempt, a precondition not met). The
    // solvability explorer plays it as the player who knows the answer.
    virtual std::vector<ClipPtr> answer() const = 0;
};

class PuzzleHost {
public:
    virtual ~PuzzleHost() = default;
    virtual Stage& stage() = 0;
    virtual int levelNumber() const = 0;  // 1..3: a few rules differ between level 1 and levels 2 and 3
    virtual bool flag(int n) const = 0;   // progress flag n is 1
    virtual void setFlag(int n) = 0;
    virtual void gateOff() = 0;             // closes the input gate
    virtual void gateOn() = 0;              // opens the input gate
    virtual void removeItem(int item) = 0;  // takes an item out of the inventory panel
    virtual void releaseDown() = 0;         // clears the nested view, so the down arrow closes the zoom shot
    // Whether a close-up is still shown (on the stage, its zoom shot open); a finishing step checks this
    // before it plays the close-up on.
    virtual bool shown(const Clip& closeUp) const = 0;
};

}  // namespace km
