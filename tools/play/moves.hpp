// What a player can do on the screen as it is now, found through the stage's own hit test (so the input
// gate, masks and stacking count): the armed clips a tap reaches, the drop areas of the drop targets on
// screen, the panel icons a finger can take. The monkey picks among them at random; the explorer tries each.
// Each move is written as scenario lines, so whatever the tools do can be replayed by the runner.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/display/clip.hpp"
#include "platform/display/stage.hpp"

namespace km {
class LevelEngine;
}

namespace km::play {

// A clip and a point of the design area where a press reaches it.
struct Spot {
    ClipPtr clip;
    Point at;
};

// The path of `c` from `root` as the scenario language writes it (`a.b.c`); empty when `c` is not below
// `root` or a name on the way does not lead back to it (an unnamed clip, a sibling of the same name first).
std::string pathFrom(const Clip& root, const Clip& c);

// A point on a whole-pixel grid inside the clip's bounds where the topmost clip that takes the pointer is
// `c` or inside it; the centre first.
std::optional<Point> reachablePoint(Stage& stage, const Clip& c);

// Armed clips shown below `root` (a hand cursor and a click or press handler) whose bounds meet the design
// area; whether a tap reaches one is reachablePoint's to say.
std::vector<ClipPtr> armedClips(const Clip& root);
// Those a tap reaches now, each with its point.
std::vector<Spot> armedSpots(Stage& stage, const Clip& root);

// The drop area `hitMc` of every drop target showing below `root`, at the centre of its bounds.
std::vector<Spot> dropAreas(const Clip& root);

// The panel icon of an item where a press reaches it now (its page shown), or nullopt.
std::optional<Spot> iconSpot(Stage& stage, const LevelEngine& level, int item);

// Scenario lines: a tap (by path where the path is unambiguous and the centre reaches the clip, by point
// otherwise, the path then in a comment) and a drag from one point to another over the runner's drag frames.
std::string tapLine(Stage& stage, const Clip& main, const Spot& s);
std::vector<std::string> dragLines(Point from, Point to, const std::string& what);

// Whether anything on the stage moves: a tween, or a clip of more than one frame playing on screen.
bool animating(Stage& stage);
// Whether a clip of more than one frame plays among those shown below `root`.
bool playingBelow(const Clip& root);

// A whole number for a scenario line.
std::string coordinate(double v);

}  // namespace km::play
