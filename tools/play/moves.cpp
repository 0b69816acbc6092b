/*
 * Finds the gestures the stage offers at this moment and writes them as scenario lines. Candidates
 * come from a walk over the shown clips; the stage's hit test then decides whether a press gets
 * through and where. No state is kept between calls, so a result describes the stage only until it
 * next changes, and a spot should be turned into lines before the game moves on.
 */
#include "tools/play/moves.hpp"

#include <cmath>
#include <functional>

#include "engine/level_engine.hpp"
#include "tools/scenario/script.hpp"

namespace km::play {

namespace {

bool armed(const Clip& c) {
    return c.handCursor() && (c.hasListener(PointerType::Click) || c.hasListener(PointerType::Press));
}

// Climbs from the topmost hit to the root, so a press on a child counts for its parent. A sibling
// lying on top leads up past `c` without meeting it, and the answer is false.
bool reaches(Stage& stage, const Clip& c, Point p) {
    for (Clip* hit = stage.hitTarget(p); hit; hit = hit->parent())
        if (hit == &c) return true;
    return false;
}

// Visits the clips shown below `root`, depth first in stacking order.
void eachShown(const Clip& root, const std::function<void(const Clip&)>& visit) {
    for (const ClipPtr& child : root.children()) {
        // A hidden clip hides its whole subtree, so its children are skipped with it.
        if (!child->visible()) continue;
        visit(*child);
        eachShown(*child, visit);
    }
}

}  // namespace

// Halves round away from zero: 12.5 becomes 13.
std::string coordinate(double v) {
    return std::to_string(std::lround(v));
}

std::string pathFrom(const Clip& root, const Clip& c) {
    std::vector<const Clip*> chain;
    const Clip* at = &c;
    for (; at && at != &root; at = at->parent()) chain.push_back(at);
    // The climb ran out without meeting `root`, or `c` is `root` itself and there is no path to
    // write.
    if (at != &root || chain.empty()) return {};
    std::string out;
    const Clip* parent = &root;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Checks each name downwards as a reader would follow it: of two siblings with one name,
        // the one that lookup does not return gets no path.
        if ((*it)->name().empty() || parent->child((*it)->name()).get() != *it) return {};
        out += (out.empty() ? "" : ".") + (*it)->name();
        parent = *it;
    }
    return out;
}

std::optional<Point> reachablePoint(Stage& stage, const Clip& c) {
    auto box = c.bounds();
    if (!box || box->w <= 0 || box->h <= 0) return std::nullopt;
    // Rounded before the test, since the lines carry whole numbers and the tested point must be
    // the one played: x 10 and width 25 give 22.5, so 23.
    Point centre{std::round(box->x + box->w / 2), std::round(box->y + box->h / 2)};
    if (reaches(stage, c, centre)) return centre;
    constexpr int kGrid = 4;
    // Tries nine inner points at the quarters, row by row: x 100 and width 40 give 110, 120 and
    // 130. Edges are left out.
    for (int j = 1; j < kGrid; ++j)
        for (int i = 1; i < kGrid; ++i) {
            Point p{std::round(box->x + box->w * i / kGrid), std::round(box->y + box->h * j / kGrid)};
            if (reaches(stage, c, p)) return p;
        }
    return std::nullopt;
}

std::vector<ClipPtr> armedClips(const Clip& root) {
    std::vector<ClipPtr> out;
    eachShown(root, [&](const Clip& c) {
        if (!armed(c)) return;
        auto box = c.bounds();
        // Strict comparisons: a clip that only touches the border from outside does not count.
        if (box && box->x < Stage::kWidth && box->y < Stage::kHeight && box->x + box->w > 0 &&
            box->y + box->h > 0)
            out.push_back(const_cast<Clip&>(c).shared_from_this());
    });
    return out;
}

std::vector<Spot> armedSpots(Stage& stage, const Clip& root) {
    std::vector<Spot> out;
    for (auto& c : armedClips(root))
        if (auto p = reachablePoint(stage, *c)) out.push_back({c, *p});
    return out;
}

std::vector<Spot> dropAreas(const Clip& root) {
    std::vector<Spot> out;
    eachShown(root, [&](const Clip& c) {
        if (c.name() != "hitMc") return;
        // Only size is asked for here; unlike for taps, no hit test is made on the area.
        if (auto box = c.bounds(); box && box->w > 0 && box->h > 0)
            out.push_back({const_cast<Clip&>(c).shared_from_this(),
                           {std::round(box->x + box->w / 2), std::round(box->y + box->h / 2)}});
    });
    return out;
}

std::optional<Spot> iconSpot(Stage& stage, const LevelEngine& level, int item) {
    if (!level.GME_PAN_CLIP) return std::nullopt;
    ClipPtr icon = level.GME_PAN_CLIP->child("md" + std::to_string(item));
    if (!icon || !icon->visible() || !icon->onStage()) return std::nullopt;
    if (auto p = reachablePoint(stage, *icon)) return Spot{icon, *p};
    return std::nullopt;
}

std::string tapLine(Stage& stage, const Clip& main, const Spot& s) {
    std::string path = pathFrom(main, *s.clip);
    if (!path.empty()) {
        // By path when the runner reads the path back as this clip and its centre reaches it.
        std::string line = "tap " + path;
        // Reading the line back catches names the language splits differently: a clip named `a.b`
        // is one step in the chain but two in the text, so the point form is used.
        auto parsed = scenario::parseScript(line, "");
        std::vector<std::string> names;
        // Ends at `main` because a non-empty path has shown it to be an ancestor.
        for (const Clip* c = s.clip.get(); c != &main; c = c->parent())
            names.insert(names.begin(), c->name());
        auto box = s.clip->bounds();
        Point centre{box->x + box->w / 2, box->y + box->h / 2};
        if (parsed.script && parsed.script->commands.size() == 1 &&
            parsed.script->commands[0].target.root == scenario::ClipRef::Root::Main &&
            parsed.script->commands[0].target.names == names && reaches(stage, *s.clip, centre))
            return line;
    }
    return "tapat " + coordinate(s.at.x) + " " + coordinate(s.at.y) + (path.empty() ? "" : "  # " + path);
}

std::vector<std::string> dragLines(Point from, Point to, const std::string& what) {
    return {"pressat " + coordinate(from.x) + " " + coordinate(from.y) + "  # " + what,
            "move " + coordinate(to.x) + " " + coordinate(to.y) + " " + std::to_string(scenario::kDragFrames),
            "release"};
}

// A one-frame clip may count as playing without changing anything, hence the frame test. `root`
// itself is not examined, only what is below it.
bool playingBelow(const Clip& root) {
    bool moving = false;
    eachShown(root, [&](const Clip& c) { moving = moving || (c.playing() && c.totalFrames() > 1); });
    return moving;
}

bool animating(Stage& stage) {
    return stage.runningTweens() > 0 || playingBelow(stage.root());
}

}  // namespace km::play
