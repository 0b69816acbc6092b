// A level's content as its code sees it. The engine checks the structure it knows from the tables
// (contentProblems); the walk runs every label script of every zoom shot, in-room object and window frame on
// the real content, in a state of the game the test sets, and any name a script reaches for and misses is a
// content error, which fails the test.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/level_player.hpp"

namespace km::test {

// Icons, the drag copy, pickups and the window all place an item's picture at its origin, and a slot holds
// 64 pixels: a picture off centre or too wide would stick out of its slot, and one with nothing drawn at the
// centre of its box would let a tap there (the runner's and the player's) fall through.
inline void expectItemPicturesFitASlot(const Library& library, const std::string& prefix, int items) {
    Stage stage(library);
    for (int i = 1; i <= items; ++i) {
        SCOPED_TRACE(prefix + std::to_string(i));
        ClipPtr picture = stage.create(prefix + std::to_string(i));
        ASSERT_TRUE(picture);
        auto box = picture->bounds(picture.get());
        ASSERT_TRUE(box);
        EXPECT_GE(box->x, -32);
        EXPECT_GE(box->y, -32);
        EXPECT_LE(box->x + box->w, 32);
        EXPECT_LE(box->y + box->h, 32);
        EXPECT_NEAR(box->x + box->w / 2, 0, 8);
        EXPECT_NEAR(box->y + box->h / 2, 0, 8);
        EXPECT_TRUE(picture->hitTarget({box->x + box->w / 2, box->y + box->h / 2}));  // where taps land
    }
    EXPECT_EQ(stage.log().contentErrors(), 0);
}

class ContentWalk : public LevelPlayer {
protected:
    using LevelPlayer::LevelPlayer;

    // The labels of a clip's symbol in frame order.
    static std::vector<std::string> labelsOf(const Clip& c) {
        std::vector<std::pair<int, std::string>> byFrame;
        for (auto& [l, f] : c.symbol()->labels) byFrame.emplace_back(f, l);
        std::sort(byFrame.begin(), byFrame.end());
        std::vector<std::string> out;
        for (auto& [f, l] : byFrame) out.push_back(l);
        return out;
    }
    // Sends a clip to each of its labels in turn, each as an event of its own, so that every script bound
    // there runs with what it addresses.
    void visitLabels(const ClipPtr& c) {
        ASSERT_TRUE(c);
        for (const std::string& l : labelsOf(*c)) {
            SCOPED_TRACE(c->path() + " at " + l);
            stage().dispatch("visit", [&] { c->gotoAndStop(l); });
        }
    }
    void walkRoom(int k) {
        LevelEngine& level = *engine();
        stage().dispatch("enter", [&] { level.CLIP_FUN(k); });
        const RoomDef& r = level.def.rooms[size_t(k)];
        for (int n : r.shots) {
            ClipPtr z = clip(zoom(n));
            ASSERT_TRUE(z) << zoom(n);
            if (n > std::max(r.last, r.widerLast)) {  // an in-room object acts in the room itself
                visitLabels(z);
                continue;
            }
            stage().dispatch("open", [&] { level.ZOOM_PRESS_FUN(*z); });
            if (ClipPtr c = clip(closeUp(n))) visitLabels(c);
            stage().dispatch("close", [&] {
                level.DOWN_CLIP.reset();
                level.DOWN_SET_FUN();
            });
        }
    }
    void walkWindow() {
        LevelEngine& level = *engine();
        for (int f = 1; f <= level.def.windowFrames(); ++f) {
            stage().dispatch("inspect", [&] { level.GME_IW_CLIP->gotoAndStop("a" + std::to_string(f)); });
            if (ClipPtr sub = clip(windowFrame(f))) visitLabels(sub);
            stage().dispatch("close", [&] { level.CLOSE_BTN_FUN(); });
        }
    }
    // A new game with flags 1..`upTo` set, every room and the window walked.
    void walkWithFlagsUpTo(int upTo) {
        ASSERT_NO_FATAL_FAILURE(startNewGame());
        for (int j = 1; j <= upTo; ++j) engine()->setFlag(j);
        for (int k = 1; k <= engine()->def.roomCount(); ++k) walkRoom(k);
        walkWindow();
    }
};

}  // namespace km::test
