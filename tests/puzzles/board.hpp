// A small stand-in for the level around a puzzle: a fake host whose input gate is the pointer enabling of
// the whole stage, and close-ups built in code with labels "a1".."a6" and k parts `c{i}` or `m{i}`.
// Clicks go through the stage's pointer input, so a closed gate really keeps them out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/puzzles/puzzle_host.hpp"
#include "engine/puzzles/swap_puzzle.hpp"
#include "platform/display/stage.hpp"
#include "tests/platform/library_builder.hpp"

namespace km::test {

class FakeHost : public PuzzleHost {
public:
    FakeHost(Stage& stage, int level) : stage_(stage), level_(level) {}
    Stage& stage() override { return stage_; }
    int levelNumber() const override { return level_; }
    bool flag(int n) const override { return flags.count(n) > 0; }
    void setFlag(int n) override { flags.insert(n); }
    void gateOff() override { stage_.root().setMouseChildren(false); }
    void gateOn() override { stage_.root().setMouseChildren(true); }
    void removeItem(int item) override { removed.push_back(item); }
    void releaseDown() override { ++releases; }
    bool shown(const Clip& closeUp) const override { return closeUp.onStage(); }

    bool gateOpen() const { return stage_.root().mouseChildren(); }

    std::set<int> flags;
    std::vector<int> removed;
    int releases = 0;

private:
    Stage& stage_;
    int level_;
};

// Part symbols: "Button" (two frames, playing like an authored blinking lamp), "Dial{n}" (n faces, resting
// on each) and "Tile" (six pictures).
class Board {
public:
    static constexpr double kPartSize = 40, kPitch = 50;

    // `content`: symbols loaded from fixture files, beside the part symbols made here.
    explicit Board(int level, Library content = {})
        : lib(std::move(content)), stage(std::make_unique<Stage>(lib)), host(*stage, level) {
        SymbolBuilder(lib, "Button", 2).layer(graphic({box(0, 0, kPartSize, kPartSize)}, 1, 2));
        for (int n = 2; n <= 12; ++n) dialSymbol("Dial" + std::to_string(n), n);
        dialSymbol("Tile", 6);
    }

    // Opens a close-up `m1_1` holding k parts of `part` at its arming label; its finishing label records
    // when it is played.
    Clip& open(const std::string& part, char prefix, int k, const std::string& armLabel,
               const std::string& finish) {
        std::string name = "CloseUp_" + part + "_" + std::to_string(k);
        if (!lib.find(name)) {
            SymbolBuilder b(lib, name, 6);
            for (int f = 1; f <= 6; ++f) b.label("a" + std::to_string(f), f).stopAt(f);
            for (int i = 0; i < k; ++i) {
                b.layer(instance(prefix + std::to_string(i + 1), part, 1, 6, 20 + (i % 8) * kPitch,
                                 20 + (i / 8) * kPitch));
            }
        }
        return show(name, armLabel, finish);
    }
    // Opens a close-up of a library symbol at its arming label.
    Clip& show(const std::string& symbol, const std::string& armLabel, const std::string& finish) {
        if (closeUp) stage->root().removeChild(*closeUp);
        closeUp = stage->create(symbol, "m1_1");
        stage->root().addChild(closeUp);
        stage->dispatch("open", [&] { closeUp->gotoAndStop(armLabel); });
        finishLabel = finish;
        finishedAt.clear();
        bindLabels(*closeUp, owner, {{finish, "finish", [this] {
                                          finishedAt.push_back(stage->nowMs());
                                          closeUp->stop();
                                      }}});
        return *closeUp;
    }
    template <class P, class Row>
    void arm(const Row& row) {
        puzzle.reset();
        stage->dispatch("arm", [&] { puzzle = std::make_unique<P>(host, row, closeUp); });
    }
    // The zoom shot closes: the level engine ends the puzzle and the close-up leaves the stage.
    void close() {
        puzzle.reset();
        stage->root().removeChild(*closeUp);
    }

    Clip& part(char prefix, int i) const { return closeUp->at(prefix + std::to_string(i)); }
    void click(char prefix, int i) { click(part(prefix, i)); }
    void click(const Clip& c) {
        Rect box = c.bounds().value_or(Rect{});
        Point p{box.x + box.w / 2, box.y + box.h / 2};
        stage->pointerDown(p);
        stage->pointerUp(p);
    }
    void wait(double ms) { stage->advanceMs(ms); }
    bool finished() const { return !finishedAt.empty(); }
    bool lit(char prefix, int i) const { return !part(prefix, i).filters().empty(); }
    Glow glowOf(char prefix, int i) const {
        auto& f = part(prefix, i).filters();
        return f.empty() ? Glow{} : f.front();
    }

    Library lib;
    std::unique_ptr<Stage> stage;
    FakeHost host;
    ClipPtr closeUp;
    std::unique_ptr<Puzzle> puzzle;
    std::string finishLabel;
    std::vector<double> finishedAt;  // stage times at which the finishing label was played
    Owner owner;                     // last: dies first

private:
    void dialSymbol(const std::string& name, int faces) {
        SymbolBuilder b(lib, name, faces);
        for (int f = 1; f <= faces; ++f) b.stopAt(f);
        b.layer(graphic({box(0, 0, kPartSize, kPartSize)}, 1, faces));
    }
};

// The shortest list of swaps (tile pairs) that takes a swap board from its start faces to its answer,
// within its adjacency and, where the board locks them, never moving a tile that shows its answer face.
// Empty when the board cannot be solved.
inline std::vector<std::pair<int, int>> swapPath(const SwapRow& row) {
    using Faces = std::vector<int>;
    auto locked = [&](const Faces& f, int t) { return row.locksAtAnswer && f[t - 1] == row.answer[t - 1]; };
    std::map<Faces, std::optional<std::pair<Faces, std::pair<int, int>>>> from{
        {row.startFaces, std::nullopt}};
    std::deque<Faces> queue{row.startFaces};
    while (!queue.empty() && !from.count(row.answer)) {
        Faces f = queue.front();
        queue.pop_front();
        for (int a = 1; a <= row.k; ++a) {
            for (int b : row.adjacency[a - 1]) {
                if (locked(f, a) || locked(f, b)) continue;
                Faces g = f;
                std::swap(g[a - 1], g[b - 1]);
                if (from.emplace(g, std::make_pair(f, std::make_pair(a, b))).second) queue.push_back(g);
            }
        }
    }
    std::vector<std::pair<int, int>> path;
    if (!from.count(row.answer)) return path;
    for (Faces f = row.answer; from.at(f); f = from.at(f)->first) path.push_back(from.at(f)->second);
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace km::test
