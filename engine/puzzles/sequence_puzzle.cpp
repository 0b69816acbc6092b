#include "engine/puzzles/sequence_puzzle.hpp"

#include <utility>

#include "engine/puzzles/puzzle_common.hpp"

namespace km {

namespace {
constexpr double kFeedbackMs = 300;  // how long a press glow shows with the input gate closed
}

SequencePuzzle::SequencePuzzle(PuzzleHost& host, SequenceRow row, ClipPtr closeUp)
    : host_(host), row_(std::move(row)), closeUp_(std::move(closeUp)) {
    closeUp_->gotoAndStop(row_.armLabel);
    buttons_ = puzzle::parts(*closeUp_, 'c', row_.k);
    for (int i = 1; i <= row_.k; ++i) {
        Clip& b = *buttons_[i - 1];
        b.setProp("num", i);
        b.clearFilters();  // arming again on the same close-up starts with every button dark
        if (row_.level == 1) b.gotoAndStop(1);
        puzzle::arm(b, row_.pressHandler, owner_, [this, i] { press(i); });
    }
    if (row_.variant == SequenceVariant::SingleRight) host_.gateOn();
}

void SequencePuzzle::press(int b) {
    switch (row_.variant) {
        case SequenceVariant::RightOrWrong:
        case SequenceVariant::RightFlashes:
            pressJudged(b);
            break;
        case SequenceVariant::Silent:
            pressSilent(b);
            break;
        case SequenceVariant::SingleRight:
            pressSingle(b);
            break;
    }
}

bool SequencePuzzle::rightPress(int b) const {
    return b == puzzle::entry(row_.order, pressCount_) && puzzle::allSet(host_, row_.precondition);
}

void SequencePuzzle::pressJudged(int b) {
    Clip& button = *buttons_[b - 1];
    ++pressCount_;
    if (!rightPress(b)) {
        // A wrong press starts over; it does not count as the first press of the next attempt.
        pressCount_ = rightCount_ = 0;
        button.setGlow(row_.wrong);
        feedback(buttons_);
        return;
    }
    ++rightCount_;
    button.setGlow(row_.right);
    if (row_.variant == SequenceVariant::RightFlashes) feedback(buttons_);
    if (rightCount_ == int(row_.order.size())) solved();
}

void SequencePuzzle::pressSilent(int b) {
    Clip& button = *buttons_[b - 1];
    feedback({buttons_[b - 1]});
    button.setGlow(row_.right);
    ++pressCount_;
    if (rightPress(b)) ++rightCount_;
    // Only the first N presses since arming count: after a wrong one the counters can no longer meet N.
    int n = int(row_.order.size());
    if (pressCount_ == n && rightCount_ == n) solved();
}

void SequencePuzzle::pressSingle(int b) {
    bool right = puzzle::allSet(host_, row_.precondition) && b == puzzle::entry(row_.order, 1);
    feedback({buttons_[b - 1]});
    buttons_[b - 1]->setGlow(right ? row_.right : row_.wrong);
    if (!right) return;
    // The buttons stay armed; the gate is closed until the feedback ends, at the same moment as this.
    host_.stage().after(owner_, row_.delayMs, row_.pressHandler + " finish", [this] {
        if (row_.flagSet) host_.setFlag(row_.flagSet);
        puzzle::playFinish(host_, *closeUp_, row_.finish);
    });
}

std::vector<ClipPtr> SequencePuzzle::answer() const {
    if (!puzzle::allSet(host_, row_.precondition)) return {};
    if (row_.variant == SequenceVariant::SingleRight)
        return {buttons_[size_t(puzzle::entry(row_.order, 1) - 1)]};
    // A judged attempt starts over after a wrong press; a silent one is spoiled until the next arming.
    int done = row_.variant == SequenceVariant::Silent ? pressCount_ : rightCount_;
    if (row_.variant == SequenceVariant::Silent && rightCount_ != pressCount_) return {};
    std::vector<ClipPtr> presses;
    for (size_t i = size_t(done); i < row_.order.size(); ++i)
        presses.push_back(buttons_[size_t(row_.order[i] - 1)]);
    return presses;
}

void SequencePuzzle::feedback(std::vector<ClipPtr> lit) {
    host_.gateOff();
    host_.stage().after(owner_, kFeedbackMs, row_.clearHandler, [this, lit = std::move(lit)] {
        for (auto& c : lit) c->clearFilters();
        host_.gateOn();
    });
}

void SequencePuzzle::solved() {
    for (auto& b : buttons_) puzzle::disarm(*b, row_.pressHandler);
    puzzle::settle(host_, owner_, closeUp_, puzzle::endingOf(row_), row_.pressHandler + " finish");
}

}  // namespace km
