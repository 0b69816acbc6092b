/*
 * Turns clicks on a board of tiles into picks, swaps and a solved test. A first click marks a
 * tile; a second either starts two slides or drops the pick after a short delay, and both routes
 * close the input gate until their timed step ends. After a slide the tiles return to their places
 * and exchange frames, so the frames hold the state of the board. Each finished swap is tested
 * against the answer row, and answer() searches from those same frames.
 */
#include "engine/puzzles/swap_puzzle.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "engine/puzzles/puzzle_common.hpp"
#include "platform/display/stage.hpp"

namespace km {

namespace {
constexpr double kSwapSeconds = 0.4;
constexpr double kCancelMs = 50;
}  // namespace

SwapPuzzle::SwapPuzzle(PuzzleHost& host, SwapRow row, ClipPtr closeUp)
    : host_(host), row_(std::move(row)), closeUp_(std::move(closeUp)) {
    closeUp_->gotoAndStop(row_.armLabel);
    auto clips = puzzle::parts(*closeUp_, 'm', row_.k);
    for (int i = 1; i <= row_.k; ++i) {
        Clip& c = *clips[i - 1];
        c.gotoAndStop(puzzle::entry(row_.startFaces, i));
        c.clearFilters();
        c.setProp("num", i);
        tiles_.push_back({clips[i - 1], {c.x(), c.y()}});
        puzzle::arm(c, row_.clickHandler, owner_, [this, i] { click(i); });
    }
    if (row_.opensGate) host_.gateOn();
}

// Picks are tile numbers from 1, so 0 can mean none. With tile 2 picked, a neighbour starts a
// swap, while tile 2 itself or a tile further off falls through with the count at 2 and drops the
// pick. While a swap runs the count goes past 2, so nothing is cancelled.
void SwapPuzzle::click(int t) {
    ++pickCount_;
    if (!first_) {
        first_ = t;
        pickCount_ = 1;
        tile(t).clip->setGlow(row_.glow);
        return;
    }
    if (!second_) {
        pickCount_ = 2;
        const auto& neighbours = row_.adjacency[first_ - 1];
        if (t != first_ && std::find(neighbours.begin(), neighbours.end(), t) != neighbours.end()) {
            startSwap(t);
            return;
        }
    }
    if (pickCount_ == 2) cancelPick();
}

void SwapPuzzle::startSwap(int t) {
    second_ = t;
    Tile& a = tile(first_);
    Tile& b = tile(second_);
    b.clip->setGlow(row_.glow);
    host_.gateOff();
    // Both faces are read before the slide, because moveEnd overwrites the first tile's frame
    // before it sets the second's.
    firstFace_ = a.clip->currentFrame();
    secondFace_ = b.clip->currentFrame();
    auto to = [](Point p) {
        TweenTarget target;
        target.x = p.x;
        target.y = p.y;
        return target;
    };
    // Both moves report their end; the swap is applied on the second report.
    host_.stage().tween(owner_, a.clip, to(b.home), kSwapSeconds, TweenEase::QuadOut, [this] { moveEnd(); });
    host_.stage().tween(owner_, b.clip, to(a.home), kSwapSeconds, TweenEase::QuadOut, [this] { moveEnd(); });
}

void SwapPuzzle::cancelPick() {
    // In level 1 a rejected pick also tests the board, so a precondition set meanwhile can solve it.
    if (row_.level == 1) answerTest();
    host_.gateOff();
    host_.stage().after(owner_, kCancelMs, row_.clickHandler + " cancel", [this] {
        tile(first_).clip->clearFilters();
        first_ = 0;
        // A board solved by the test above keeps the gate closed for its finishing label.
        if (!solved_) host_.gateOn();
    });
}

void SwapPuzzle::moveEnd() {
    if (++movesDone_ < 2) return;
    movesDone_ = 0;
    Tile& a = tile(first_);
    Tile& b = tile(second_);
    for (Tile* t : {&a, &b}) {
        // The clips snap home before the faces change over: tiles 1 and 2 with faces 5 and 3 slide
        // across, return and show 3 and 5, the same picture as at the end of the slide.
        t->clip->setPosition(t->home.x, t->home.y);
        t->clip->clearFilters();
    }
    a.clip->gotoAndStop(secondFace_);
    b.clip->gotoAndStop(firstFace_);
    first_ = second_ = 0;
    if (!answerTest()) host_.gateOn();
}

// Unmet flags keep every tile from matching, so no tile is locked early either. With locking, a
// tile is disarmed as soon as it matches, even while others are still wrong.
bool SwapPuzzle::answerTest() {
    bool counts = puzzle::allSet(host_, row_.precondition);
    int matching = 0;
    for (int i = 1; i <= row_.k; ++i) {
        Clip& c = *tile(i).clip;
        if (!counts || c.currentFrame() != puzzle::entry(row_.answer, i)) continue;
        ++matching;
        if (row_.locksAtAnswer) puzzle::disarm(c, row_.clickHandler);
    }
    if (matching != row_.k) return false;
    for (auto& t : tiles_) puzzle::disarm(*t.clip, row_.clickHandler);
    solved_ = true;
    puzzle::settle(host_, owner_, closeUp_, puzzle::endingOf(row_), row_.check + " finish");
    return true;
}

std::vector<ClipPtr> SwapPuzzle::answer() const {
    if (solved_ || !puzzle::allSet(host_, row_.precondition)) return {};
    using Board = std::vector<int>;  // the face of each tile
    Board start, goal;
    for (int i = 1; i <= row_.k; ++i) {
        start.push_back(tile(i).clip->currentFrame());
        goal.push_back(puzzle::entry(row_.answer, i));
    }
    // A tile that no longer takes clicks stays put; with locking, so does every tile once it shows its
    // answer.
    auto locked = [&](const Board& b, int t) {
        // The start board is left to the listener check, as a tile that matched at arming stays
        // clickable until answerTest has run. Later boards follow a swap, after which answerTest
        // would have disarmed the matching tiles.
        if (row_.locksAtAnswer && b[size_t(t - 1)] == goal[size_t(t - 1)] && b != start) return true;
        return !tile(t).clip->hasListener(PointerType::Click, row_.clickHandler);
    };
    // Breadth-first search: each board maps to the one before it and the swap between them. A
    // board already in the map is not queued again, so the shortest way to it stays.
    std::map<Board, std::pair<Board, std::pair<int, int>>> cameFrom{{start, {{}, {0, 0}}}};
    std::deque<Board> todo{start};
    while (!todo.empty() && !cameFrom.contains(goal)) {
        Board b = todo.front();
        todo.pop_front();
        for (int a = 1; a <= row_.k; ++a) {
            if (locked(b, a)) continue;
            for (int n : row_.adjacency[size_t(a - 1)]) {
                if (n < 1 || n > row_.k || n == a || locked(b, n)) continue;
                Board next = b;
                std::swap(next[size_t(a - 1)], next[size_t(n - 1)]);
                if (cameFrom.emplace(next, std::pair{b, std::pair{a, n}}).second) todo.push_back(next);
            }
        }
    }
    if (!cameFrom.contains(goal)) return {};
    std::vector<std::pair<int, int>> moves;
    for (Board b = goal; b != start; b = cameFrom.at(b).first)
        moves.insert(moves.begin(), cameFrom.at(b).second);
    std::vector<ClipPtr> presses;
    for (auto [a, n] : moves) presses.insert(presses.end(), {tile(a).clip, tile(n).clip});
    // A tile picked already: the first swap goes on from it, or else the pick is put down first (pressing
    // the tile again cancels it).
    if (first_) {
        // With tile 2 picked, a first swap (2, 3) needs only the press on 3, while a first swap
        // (1, 2) becomes the presses 2, 1, 2.
        if (!moves.empty() && moves.front().first == first_) {
            presses.erase(presses.begin());
        } else {
            presses.insert(presses.begin(), tile(first_).clip);
        }
    }
    return presses;
}

}  // namespace km
