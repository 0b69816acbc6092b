// The sequence puzzle: numbered buttons `c1`..`c{k}` of a close-up pressed in a fixed order. The glows tell
// right from wrong, or only confirm a press; once the order is in, the puzzle ends as its instance row says
// and the close-up plays on from its finishing label, where the zoom shot's own scripts take over.
#pragma once

#include <string>
#include <vector>

#include "engine/puzzles/puzzle_host.hpp"
#include "platform/display/clip.hpp"
#include "platform/display/owner.hpp"

namespace km {

enum class SequenceVariant {
    RightOrWrong = 1,  // right presses glow green and stay lit, a wrong one glows red and starts over
    RightFlashes = 2,  // as 1, but each right press only flashes green
    Silent = 3,        // every press glows alike; one wrong press spoils the attempt until the next arming
    SingleRight = 4,   // one right button among several; each press shows right or wrong for a moment
};

// The glows, with the game's parameters: colour, alpha, blur x, blur y, strength, quality, inner, knockout.
inline constexpr Glow kRightGlow{0x00ff00ff, 1, 30, 30, 2, 2, true, false};        // `Z_{n}_Ansglow`
inline constexpr Glow kWrongGlow{0xff0000ff, 1, 30, 30, 2, 2, true, false};        // `Z_{n}_Frmglow`
inline constexpr Glow kStrongRightGlow{0x00ff00ff, 1, 30, 30, 3, 3, true, false};  // level 2 zoom shot 23
inline constexpr Glow kStrongWrongGlow{0xff0000ff, 1, 30, 30, 3, 3, true, false};
inline constexpr Glow kPressGlow{0x00ff00ff, 5, 8, 8, 7, 5, false, false};         // `glow`
inline constexpr Glow kSingleRightGlow{0x00ff00ff, 1, 40, 40, 2, 1, true, false};  // `glow1`
inline constexpr Glow kSingleWrongGlow{0xff0000ff, 1, 30, 30, 5, 1, true, false};  // `glow2`

// One instance: a row of the game's sequence instance table.
struct SequenceRow {
    int level = 0;
    int zoomShot = 0;
    SequenceVariant variant = SequenceVariant::RightOrWrong;
    int k = 0;                      // buttons c1..ck
    std::string armLabel;           // the close-up label whose script arms the puzzle
    std::vector<int> order;         // button numbers; N is its length (SingleRight: the one right button)
    std::vector<int> precondition;  // flags that must be 1 for a press to count as right
    int flagSet = 0;                // the finishing flag
    int itemOut = 0;                // the item taken out of the panel, 0 for none
    bool release = false;           // `DOWN_CLIP` cleared on success
    int delayMs = 0;                // from the solving press to the finishing label
    std::string finish;             // the close-up label played on success
    Glow right, wrong;              // Silent: both the press glow
    std::string pressHandler;       // `Z11_ORDER_CLICK`, `NUM_CHANGE_FUN_Z_{n}`, ...
    std::string clearHandler;       // the glow-clearing timer: `checkfun1`, `Z_{n}_RemGlowFun`, ...
};

// An armed sequence puzzle. Constructing it arms it on the close-up (which the level's label script has
// found unsolved); destroying it ends it, with its timers.
class SequencePuzzle : public Puzzle {
public:
    SequencePuzzle(PuzzleHost& host, SequenceRow row, ClipPtr closeUp);

    std::vector<ClipPtr> answer() const override;
    int pressCount() const { return pressCount_; }  // `Z{n}_CLICK_COUNT`, `Z_{n}_Count`
    int rightCount() const { return rightCount_; }  // `Z{n}_ORDER_COUNT`, `Z_{n}_CheckCount`

private:
    void press(int b);
    void pressJudged(int b);  // RightOrWrong and RightFlashes
    void pressSilent(int b);
    void pressSingle(int b);
    bool rightPress(int b) const;  // b is the order's entry at the press counter, under the precondition
    // Closes the gate; after the feedback delay takes the glows off `lit` and opens the gate again.
    void feedback(std::vector<ClipPtr> lit);
    void solved();

    PuzzleHost& host_;
    const SequenceRow row_;
    ClipPtr closeUp_;
    std::vector<ClipPtr> buttons_;
    int pressCount_ = 0;
    int rightCount_ = 0;
    Owner owner_;  // last: dies first
};

}  // namespace km
