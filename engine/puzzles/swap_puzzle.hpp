// The swap puzzle: picture tiles `m1`..`m{k}` of a close-up. The player picks a tile (it glows), then one
// of its neighbours; the two slide to each other's place and their pictures are exchanged. A tile keeps its
// place; what moves is its face, the tile clip's frame. When every tile shows its answer face under the
// precondition, the close-up plays on from its finishing label.
#pragma once

#include <string>
#include <vector>

#include "engine/puzzles/puzzle_host.hpp"
#include "platform/display/clip.hpp"
#include "platform/display/geometry.hpp"
#include "platform/display/owner.hpp"

namespace km {

// One instance: a row of the game's swap instance table.
struct SwapRow {
    int level = 0;
    int zoomShot = 0;
    int k = 0;                                // tiles m1..mk
    std::string armLabel;                     // the close-up label whose script arms the puzzle
    bool opensGate = false;                   // the arming also opens the input gate
    std::vector<int> startFaces;              // the face each tile shows at arming
    std::vector<std::vector<int>> adjacency;  // entry t: the tiles that tile t may swap with
    std::vector<int> answer;                  // the face each tile must show
    std::vector<int> precondition;            // flags that must be 1 for the answer to count
    int flagSet = 0;                          // the finishing flag
    int itemOut = 0;                          // the item taken out of the panel, 0 for none
    bool release = false;                     // `DOWN_CLIP` cleared on success
    int delayMs = 0;                          // from the solving swap to the finishing label
    std::string finish;                       // the close-up label played on success
    Glow glow;                                // the selection glow
    bool locksAtAnswer = false;               // a tile that shows its answer face can no longer be picked
    std::string arming;                       // `Z_4_CLIP_MoveFun1`, `MoveFunZ_{n}`
    std::string clickHandler;                 // `Z_4_CLIP_fun1`, `funZ_{n}`
    std::string moveEnd;                      // `Z_4_CLIP_endFun`, `endFunZ_{n}`, `endFun_Z_22`
    std::string check;                        // `Z_4_CLIP_checkFun`, `checkFunZ_{n}`, `checkFun_Z_22`
};

// An armed swap puzzle. Constructing it arms it on the close-up (every tile on its start face); destroying
// it ends it, with its timer and tweens.
class SwapPuzzle : public Puzzle {
public:
    SwapPuzzle(PuzzleHost& host, SwapRow row, ClipPtr closeUp);
    // The fewest swaps to the answer, found over the boards the tiles can make (k is small).
    std::vector<ClipPtr> answer() const override;

private:
    struct Tile {
        ClipPtr clip;
        Point home;
    };
    void click(int t);
    void startSwap(int t);
    void cancelPick();
    void moveEnd();
    bool answerTest();  // true when it solved the puzzle
    Tile& tile(int t) { return tiles_[t - 1]; }
    const Tile& tile(int t) const { return tiles_[t - 1]; }

    PuzzleHost& host_;
    const SwapRow row_;
    ClipPtr closeUp_;
    std::vector<Tile> tiles_;
    int first_ = 0, second_ = 0;  // the picked tiles, 0 for none
    int pickCount_ = 0;
    int movesDone_ = 0;
    int firstFace_ = 0, secondFace_ = 0;  // the picked tiles' faces when their swap began
    bool solved_ = false;
    Owner owner_;  // last: dies first
};

}  // namespace km
