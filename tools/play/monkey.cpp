/*
 * Plays seeded random input on a headless session and stops at the first failure. A loop asks the
 * generator for one event as scenario text, writes each line to the replay file, parses it back
 * and steps the session with it, so the file and the game see the same commands. Each choice
 * depends on the random engine, on what the session shows now and on counts of what was tried
 * before. Because all draws share one engine, adding, dropping or reordering a draw changes every
 * event after it for a given seed.
 */
#include "tools/play/monkey.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "engine/level_engine.hpp"
#include "tools/play/checks.hpp"
#include "tools/play/moves.hpp"
#include "tools/scenario/session.hpp"

namespace km::play {

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Reads the session and hands back text; the caller must play the lines. The two flags record
// states its own events brought about, so that it can end them later.
class Monkey {
public:
    Monkey(scenario::Session& session, std::uint64_t seed) : s_(session), rng_(seed) {}

    // The next event as scenario lines, chosen from what the screen offers now.
    Lines next() {
        if (s_.exited()) return {"restart"};
        // The ad test comes first, so nothing is drawn from the engine while no ad is up.
        if (s_.ads().fullScreenUp() && chance(0.6)) return {"close-ad"};
        // While deactivated, about half the events that get this far bring the game back; the
        // others still go to the inactive game.
        if (deactivated_ && chance(0.5)) {
            deactivated_ = false;
            return {"activate"};
        }
        if (offline_ && chance(0.25)) {
            offline_ = false;
            return {"network online"};
        }
        // Weights of the kinds of event.
        static const std::vector<double> weights = {50, 6, 12, 3, 3, 1, 1, 0.5, 1, 0.3, 12};
        // The index drawn is the case number. The weights add up to 89.8, so an armed tap (50)
        // comes about 56% of the time; the last index, 10, has no case and falls to the wait.
        std::discrete_distribution<int> kind(weights.begin(), weights.end());
        switch (kind(rng_)) {
            case 0:
                // A kind that finds nothing to do breaks out to the wait below, so an event has at
                // least one line.
                if (auto l = armedTap()) return *l;
                break;
            case 1:
                return {"tapat " + coordinate(uniform(0, Stage::kWidth)) + " " +
                        coordinate(uniform(0, Stage::kHeight))};
            case 2:
                if (auto l = drag(true)) return *l;
                break;
            case 3:
                if (auto l = drag(false)) return *l;
                break;
            case 4:
                if (auto l = panelArrow()) return *l;
                break;
            case 5: {
                // "back" is listed twice to get half of the picks; the number passed to pick must
                // match the array's length.
                static const char* keys[] = {"back", "back", "menu", "search"};
                return {std::string("key ") + keys[pick(4)]};
            }
            case 6:
                deactivated_ = true;
                return {"deactivate"};
            case 7:
                offline_ = true;
                return {"network offline"};
            case 8:
                return {chance(0.5) ? "ads fill" : "ads nofill"};
            case 9:
                return {"restart"};
            default:
                break;
        }
        // One wait in ten is long, and one above 10000 ms outlasts kStuckGateMs within a single
        // event.
        double ms = chance(0.1) ? uniform(5000, 15000) : uniform(50, 3000);
        return {"wait " + coordinate(ms)};
    }

    // How far play went: the most progress flags set at once, per level.
    void note() {
        if (LevelEngine* l = level()) {
            int set = 0;
            for (int j = 1; j <= l->def.flags; ++j) set += l->flag(j);
            // The lookup creates an entry of 0, so a level that was entered without setting a flag
            // still appears in the final report.
            int& best = deepest[l->def.number];
            best = std::max(best, set);
        }
    }
    std::map<int, int> deepest;

private:
    LevelEngine* level() { return dynamic_cast<LevelEngine*>(s_.game().runningLevel()); }

    std::optional<Lines> armedTap() {
        ClipPtr main = s_.game().mainTimeline();
        if (!main) return std::nullopt;
        // Now and then the armed puzzle's next right press, so puzzles get solved and play goes deeper.
        if (LevelEngine* l = level(); l && l->armedPuzzle() && chance(0.4)) {
            // Only the first press of the answer is used, since the next event asks the puzzle
            // again. An empty answer or an unreachable clip falls through to the weighted choice.
            auto presses = l->armedPuzzle()->answer();
            if (!presses.empty())
                if (auto p = reachablePoint(*s_.stage(), *presses.front()))
                    return Lines{tapLine(*s_.stage(), *main, {presses.front(), *p})};
        }
        // One of the armed clips by the weights, then whether a tap reaches it (few do not).
        auto clips = armedClips(*main);
        // A clip that no tap reaches is removed and another drawn, so the loop ends when the list
        // is empty. The failed draw still counts as a try, which makes that clip rarer next time.
        while (!clips.empty()) {
            size_t i = leastTried(clips.size(), [&](size_t k) { return clips[k]->path(); });
            if (auto p = reachablePoint(*s_.stage(), *clips[i]))
                return Lines{tapLine(*s_.stage(), *main, {clips[i], *p})};
            clips.erase(clips.begin() + long(i));
        }
        return std::nullopt;
    }

    std::optional<Lines> drag(bool toDropArea) {
        LevelEngine* l = level();
        if (!l || l->GME_ARRAY.empty()) return std::nullopt;
        int item = l->GME_ARRAY[pick(l->GME_ARRAY.size())];
        auto icon = iconSpot(*s_.stage(), *l, item);
        // The item may sit on a panel page that is not showing; paging instead gives a later drag
        // the chance to find it.
        if (!icon) return panelArrow();
        Point to{uniform(0, Stage::kWidth), uniform(0, Stage::kHeight)};
        std::string what = "item " + std::to_string(item);
        if (toDropArea) {
            auto areas = dropAreas(*l->GAME_LEVEL);
            if (areas.empty()) return std::nullopt;
            // The name joins item and area, so each pairing has its own count: item 3 tried on one
            // area leaves item 4 fresh there.
            std::string pair = std::to_string(item) + " to ";
            const Spot& area =
                areas[leastTried(areas.size(), [&](size_t i) { return pair + areas[i].clip->path(); })];
            to = area.at;
            what += " to " + area.clip->path();
        }
        return dragLines(icon->at, to, what);
    }

    std::optional<Lines> panelArrow() {
        LevelEngine* l = level();
        ClipPtr main = s_.game().mainTimeline();
        if (!l || !main) return std::nullopt;
        ClipPtr pan = l->levelChild("PAN_MC");
        ClipPtr arrow = pan ? pan->child(chance(0.5) ? "Up_Arr" : "Down_Arr") : nullptr;
        if (!arrow) return std::nullopt;
        auto p = reachablePoint(*s_.stage(), *arrow);
        if (!p) return std::nullopt;
        return Lines{tapLine(*s_.stage(), *main, {arrow, *p})};
    }

    // One of n moves, those tried less often since the last progress far more likely: the menus, tapped all
    // the time, give way to the rooms, and what a new flag may have changed is tried again.
    size_t leastTried(size_t n, const std::function<std::string(size_t)>& name) {
        int progress = 0;
        if (LevelEngine* l = level()) {
            for (int j = 1; j <= l->def.flags; ++j) progress += l->flag(j);
            for (int i = 1; i <= l->GME_TOTAL; ++i) progress += l->taken(i);
        }
        // Any change of the sum clears the counts, a fall included, as when another level starts
        // with fewer flags set.
        if (progress != progress_) {
            tried_.clear();
            progress_ = progress;
        }
        std::vector<double> weights;
        for (size_t i = 0; i < n; ++i) {
            // An untried move weighs 1, one tried once 1/4, one tried three times 1/16. Between an
            // untried move and one tried three times, the untried one wins 16 times in 17, yet no
            // weight reaches zero.
            double t = tried_[name(i)];
            weights.push_back(1 / ((1 + t) * (1 + t)));
        }
        size_t chosen = std::discrete_distribution<size_t>(weights.begin(), weights.end())(rng_);
        ++tried_[name(chosen)];
        return chosen;
    }

    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    // n must be at least 1, because n - 1 wraps around at zero; callers test for an empty list
    // first.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    scenario::Session& s_;
    std::mt19937_64 rng_;
    std::map<std::string, int> tried_;  // moves by name since the last progress
    // Starts below any real sum, so the first call stores the current progress.
    int progress_ = -1;
    bool deactivated_ = false;
    bool offline_ = false;
};

}  // namespace

// Returns 0 when every event passed, 1 at the first fault and 2 when the replay cannot be opened.
// A fault returns before the removal at the end, so its replay stays on disk whatever keepReplay
// says.
int runMonkey(const Library& library, const scenario::GameStarter& starter, const scenario::MonkeyRun& run,
              std::ostream& out, std::ostream& err) {
    std::ofstream replay(run.replay);
    if (!replay) {
        err << "kestrelmoor-scenario: cannot write the monkey's replay file " << run.replay << "\n";
        return 2;
    }
    replay << "# The monkey's events for seed " << run.seed << " (" << run.events
           << " asked); replay with kestrelmoor-scenario --check " << run.replay.string() << "\n";
    int line = 1;
    std::ostringstream quiet;                                                 // prints of the game go nowhere
    scenario::Session session(library, starter, std::nullopt, quiet, false);  // the store in memory
    GameChecks checks;
    session.setWatch(&checks);
    Monkey monkey(session, run.seed);

    auto fault = [&](int event, const scenario::Outcome& o) {
        err << "monkey: seed " << run.seed << ", event " << event << ": " << run.replay.string() << ":"
            << o.line << ": " << o.message << "\n";
        out << event << " events, 1 faults\n";
        return 1;
    };
    // Event 0 in the message means the game failed while starting, before any random input.
    if (auto failed = session.start(run.replay.string())) return fault(0, *failed);
    for (int event = 1; event <= run.events; ++event) {
        for (const std::string& text : monkey.next()) {
            // Written and flushed before the step: if the command crashes the process, it is
            // already the last line of the file.
            replay << text << "\n" << std::flush;
            ++line;
            auto parsed = scenario::parseScript(text, run.replay.string());
            if (!parsed.script || parsed.script->commands.size() != 1) {
                return fault(event, {false, line, "the monkey wrote a line the runner cannot read: " + text});
            }
            scenario::Command cmd = parsed.script->commands.front();
            // Each text is parsed alone and would count from its own first line; this gives the
            // command its place in the replay file, so a fault message points there.
            cmd.line = line;
            if (auto failed = session.step(cmd)) return fault(event, *failed);
        }
        monkey.note();
    }
    for (auto& [number, flags] : monkey.deepest)
        out << "level " << number << ": at most " << flags << " progress flags set\n";
    replay.close();
    std::error_code ec;
    // The error code is ignored, so a replay that cannot be removed does not turn a passed run
    // into a failure.
    if (!run.keepReplay) fs::remove(run.replay, ec);
    out << run.events << " events, 0 faults\n";
    return 0;
}

}  // namespace km::play
