// The dial puzzle: clickable dials `c1`..`c{k}` of a close-up, each a clip whose frames are its faces; a
// click turns the clicked dial to its next face. When every dial shows its answer face under the
// precondition, the close-up plays on from its finishing label. The answer is checked only after a click.
#pragma once

#include <string>
#include <vector>

#include "engine/puzzles/puzzle_host.hpp"
#include "platform/display/clip.hpp"
#include "platform/display/owner.hpp"

namespace km {

enum class DialVariant {
    FixedWrap = 1,      // faces 1..W-1; the click that would show frame W shows frame 1
    LastFrameWrap = 2,  // the faces are the dial clip's frames; after the last comes the first
    Latching = 3,       // as 2, but a dial on its last frame stays there
};

// One instance: a row of the game's dial instance tables.
struct DialRow {
    int level = 0;
    int zoomShot = 0;
    DialVariant variant = DialVariant::FixedWrap;
    int k = 0;                      // dials c1..ck
    std::string armLabel;           // the close-up label whose script arms the puzzle
    bool opensGate = false;         // the arming also opens the input gate
    int wrap = 0;                   // W (FixedWrap only)
    std::vector<int> answer;        // the face (frame) each dial must show
    std::vector<int> precondition;  // flags that must be 1 for the answer to count
    int flagSet = 0;                // set by the puzzle; 0 where the finishing label's script sets it
    int itemOut = 0;                // the item taken out of the panel, 0 for none
    bool release = false;           // `DOWN_CLIP` cleared by the puzzle
    int delayMs = 0;                // from the solving click to the finishing label
    std::string finish;             // the close-up label played on success
    int labelFlag = 0;              // the flag the finishing label's script sets (level 1); 0 for none
    std::string clickHandler;       // `NUM_CHANGE_FUN_1`, `NUM_CHANGE_FUN_Z_{n}`, `CLICK_Z_{n}_CLIP_FUNCTION`
    std::string check;              // `Z_{n}_CLIP_Function` (LastFrameWrap, Latching); empty otherwise
};

// An armed dial puzzle. Constructing it arms it on the close-up (every dial back on face 1); destroying it
// ends it, with its timer.
class DialPuzzle : public Puzzle {
public:
    DialPuzzle(PuzzleHost& host, DialRow row, ClipPtr closeUp);
    std::vector<ClipPtr> answer() const override;

private:
    void click(int d);
    int nextFace(int face, int last) const;
    void check();

    PuzzleHost& host_;
    const DialRow row_;
    ClipPtr closeUp_;
    std::vector<ClipPtr> dials_;
    Owner owner_;  // last: dies first
};

}  // namespace km
