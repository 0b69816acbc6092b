#include "engine/puzzles/dial_puzzle.hpp"

#include <algorithm>
#include <utility>

#include "engine/puzzles/puzzle_common.hpp"

namespace km {

DialPuzzle::DialPuzzle(PuzzleHost& host, DialRow row, ClipPtr closeUp)
    : host_(host), row_(std::move(row)), closeUp_(std::move(closeUp)) {
    closeUp_->gotoAndStop(row_.armLabel);
    dials_ = puzzle::parts(*closeUp_, 'c', row_.k);
    for (int i = 1; i <= row_.k; ++i) {
        Clip& d = *dials_[i - 1];
        d.gotoAndStop(1);
        d.setProp("num", i);
        puzzle::arm(d, row_.clickHandler, owner_, [this, i] { click(i); });
    }
    if (row_.opensGate) host_.gateOn();
}

int DialPuzzle::nextFace(int face, int last) const {
    switch (row_.variant) {
        case DialVariant::FixedWrap:
            return face + 1 >= row_.wrap ? 1 : face + 1;
        case DialVariant::LastFrameWrap:
            return face < last ? face + 1 : 1;
        case DialVariant::Latching:
            return std::min(face + 1, last);
    }
    return face;
}

void DialPuzzle::click(int d) {
    Clip& dial = *dials_[d - 1];
    dial.gotoAndStop(nextFace(dial.currentFrame(), dial.totalFrames()));
    check();
}

std::vector<ClipPtr> DialPuzzle::answer() const {
    if (!puzzle::allSet(host_, row_.precondition)) return {};
    std::vector<ClipPtr> presses;
    for (int i = 1; i <= row_.k; ++i) {
        const ClipPtr& dial = dials_[size_t(i - 1)];
        int face = dial->currentFrame(), last = dial->totalFrames(), want = puzzle::entry(row_.answer, i);
        // A face the dial cannot reach within one turn (a latched dial past it) leaves no way to the answer.
        for (int turns = 0; face != want; ++turns) {
            if (turns > last) return {};
            face = nextFace(face, last);
            presses.push_back(dial);
        }
    }
    return presses;
}

void DialPuzzle::check() {
    for (int i = 1; i <= row_.k; ++i) {
        if (dials_[i - 1]->currentFrame() != puzzle::entry(row_.answer, i)) return;
    }
    if (!puzzle::allSet(host_, row_.precondition)) return;
    // FixedWrap dials stop reacting; the others stay armed and the closed gate keeps clicks out until the
    // finishing label's scripts take over.
    if (row_.variant == DialVariant::FixedWrap) {
        for (auto& d : dials_) puzzle::disarm(*d, row_.clickHandler);
    }
    puzzle::settle(host_, owner_, closeUp_, puzzle::endingOf(row_), row_.clickHandler + " finish");
}

}  // namespace km
