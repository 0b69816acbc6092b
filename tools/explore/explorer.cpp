#include "tools/explore/explorer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "engine/level_engine.hpp"
#include "tools/play/checks.hpp"
#include "tools/play/moves.hpp"

// [SECTION] playing lines
// [SECTION] the state and the actions of a state
// [SECTION] the states seen, shared by the processes
// [SECTION] the graph as the log holds it
// [SECTION] exploring
// [SECTION] the report

namespace km::explore {

namespace {

namespace fs = std::filesystem;
using scenario::Session;
using Lines = std::vector<std::string>;

// [SECTION] playing lines

constexpr int kChunkMs = 100;         // the game runs on in steps of this while it settles
constexpr int kQuietChunks = 3;       // at rest when nothing has moved for this many steps
constexpr int kSettleMs = 30000;      // more than any animation of the game
constexpr int kTimedPressMs = 15000;  // a puzzle whose right moment comes round (the cuckoo's button)
constexpr int kMostPresses = 64;      // of one puzzle's answer
constexpr int kMostPickups = 8;       // taken in view after one action

LevelEngine* levelOf(Session& s) {
    return dynamic_cast<LevelEngine*>(s.game().runningLevel());
}

// The exit door has opened: its flag, or the final page that follows (which starts the level afresh).
bool doorOpened(const LevelEngine& l) {
    return l.flag(l.def.door.doneFlag) || l.GAME_LEVEL->currentLabel() == "FinalPage";
}

// The frames between commands count for the gate check; the rest of the checks run once an action is over.
class FramesOnly : public scenario::Watch {
public:
    explicit FramesOnly(play::GameChecks& checks) : checks_(checks) {}
    void started(Session& s) override { checks_.started(s); }
    void frame(Session& s) override { checks_.frame(s); }
    std::optional<std::string> check(Session&) override { return std::nullopt; }

private:
    play::GameChecks& checks_;
};

// Plays scenario lines and keeps them, so that what an action did can be replayed line for line.
class Player {
public:
    explicit Player(Session& s) : s_(s) {}

    std::optional<std::string> run(const std::string& line, bool keep = true) {
        auto parsed = scenario::parseScript(line, "explore");
        if (!parsed.script || parsed.script->commands.size() != 1)
            return "the explorer wrote a bad line: " + line;
        if (keep) played_.push_back(line);
        if (auto failed = s_.step(parsed.script->commands.front()))
            return failed->message + " (" + line + ")";
        return std::nullopt;
    }

    // Lets the game run until it rests: the gate open, no full-screen ad, nothing moving. Kept as one wait,
    // which replays the same frames.
    std::optional<std::string> settle() {
        int waited = 0, quiet = 0;
        while (true) {
            if (s_.exited()) return "the app exited";
            quiet = resting() ? quiet + 1 : 0;
            if (quiet >= kQuietChunks) break;
            if (waited >= kSettleMs) {
                if (!gateOpen()) return "the input stays closed";
                break;  // something plays on for ever with the input open: at rest enough
            }
            if (auto failed = run("wait " + std::to_string(kChunkMs), false)) return failed;
            waited += kChunkMs;
        }
        if (waited > 0) played_.push_back("wait " + std::to_string(waited));
        return std::nullopt;
    }

    // Waits in the same steps until `ready` holds or `ms` have passed.
    std::optional<std::string> waitFor(const std::function<bool()>& ready, int ms) {
        int waited = 0;
        while (!ready() && waited < ms) {
            if (auto failed = run("wait " + std::to_string(kChunkMs), false)) return failed;
            waited += kChunkMs;
        }
        if (waited > 0) played_.push_back("wait " + std::to_string(waited));
        return std::nullopt;
    }

    bool gateOpen() {
        ClipPtr main = s_.game().mainTimeline();
        return main && main->mouseChildren();
    }

    Lines take() { return std::exchange(played_, {}); }

private:
    // At rest, or done: once the exit door has opened, the level's end plays on without the player.
    bool resting() {
        LevelEngine* level = levelOf(s_);
        if (level && doorOpened(*level)) return true;
        return gateOpen() && !s_.ads().fullScreenUp() && !play::animating(*s_.stage());
    }

    Session& s_;
    Lines played_;
};

// [SECTION] the state and the actions of a state

std::string listOf(std::vector<int> v, bool sorted = false) {
    if (sorted) std::sort(v.begin(), v.end());
    std::string out;
    for (int x : v) out += (out.empty() ? "" : ",") + std::to_string(x);
    return out.empty() ? "-" : out;
}

// What decides what the player can still do, in words. The panel counts as the items it holds: their order
// only decides which page shows them.
std::string stateKey(const LevelEngine& l) {
    std::vector<int> flags, taken, complete;
    for (int j = 1; j <= l.def.flags; ++j)
        if (l.flag(j)) flags.push_back(j);
    for (int i = 1; i <= l.GME_TOTAL; ++i)
        for (int p = 1; p <= l.pieces(i); ++p)
            if (l.taken(i, p)) taken.push_back(p == 1 ? i : i * 100 + p);
    for (size_t n = 1; n < l.COMPLETE_ARR.size(); ++n)
        if (num(l.COMPLETE_ARR, n) == 1) complete.push_back(int(n));
    std::string view = "room " + std::to_string(l.currentRoom());
    if (l.GME_TOPCOUNT) {
        view += " zoom " + std::to_string(l.GME_TOPCOUNT);
        ClipPtr closeUp =
            l.GME_CLIP ? l.GME_CLIP->child("m" + std::to_string(l.GME_TOPCOUNT) + "_1") : nullptr;
        if (closeUp) view += " at " + closeUp->currentLabel();
    }
    if (l.DOWN_CLIP) view += " in " + l.DOWN_CLIP->name() + " at " + l.DOWN_CLIP->currentLabel();
    if (int w = l.windowFrame()) view += " window " + std::to_string(w);
    if (l.GAME_LEVEL->currentLabel() == "FinalPage") view = "final page";
    return view + " | flags " + listOf(flags) + " | taken " + listOf(taken) + " | done " + listOf(complete) +
           " | panel " + listOf(l.GME_ARRAY, true);
}

// Flags set and items taken, counted from a state's words.
int progressOf(const std::string& key) {
    int n = 0;
    for (const char* part : {" | flags ", " | taken "}) {
        size_t at = key.find(part);
        if (at == std::string::npos) continue;
        std::string list =
            key.substr(at + std::strlen(part), key.find(" | ", at + 3) - at - std::strlen(part));
        if (list != "-") n += int(std::count(list.begin(), list.end(), ',')) + 1;
    }
    return n;
}

struct Action {
    std::string label;
    std::function<std::optional<std::string>(Session&, Player&)> perform;
};

// Brings the item's icon onto the panel page on screen; its point, or nullopt.
std::optional<Point> showIcon(Session& s, Player& p, int item) {
    for (const char* arrow : {"Up_Arr", "Down_Arr"}) {
        for (int page = 0; page <= 9; ++page) {
            LevelEngine* l = levelOf(s);
            if (!l || !l->GME_PAN_CLIP) return std::nullopt;
            if (auto spot = play::iconSpot(*s.stage(), *l, item)) return spot->at;
            double before = l->GME_PAN_CLIP->y();
            if (p.run(std::string("tap @level.PAN_MC.") + arrow) || p.settle()) return std::nullopt;
            if (l->GME_PAN_CLIP->y() == before) break;  // the last page that way
        }
    }
    return std::nullopt;
}

// Takes what the view offers to pick up, as a player who sees an item takes it.
std::optional<std::string> pickUpInView(Session& s, Player& p) {
    for (int n = 0; n < kMostPickups; ++n) {
        LevelEngine* l = levelOf(s);
        ClipPtr main = s.game().mainTimeline();
        if (!l || !main || l->windowFrame()) return std::nullopt;
        std::optional<play::Spot> pickup;
        for (auto& c : play::armedClips(*l->GAME_LEVEL)) {
            if (!c->hasListener(PointerType::Click, "S_CLIP_FUN") &&
                !c->hasListener(PointerType::Click, "SM_CLIP_FUN"))
                continue;
            if (auto at = play::reachablePoint(*s.stage(), *c)) {
                pickup = play::Spot{c, *at};
                break;
            }
        }
        if (!pickup) return std::nullopt;
        if (auto f = p.run(play::tapLine(*s.stage(), *main, *pickup))) return f;
        if (auto f = p.settle()) return f;
    }
    return std::nullopt;
}

// Every action of the state the session stands in, by a label that names it.
std::vector<Action> actionsHere(Session& here) {
    std::vector<Action> out;
    LevelEngine* l = levelOf(here);
    ClipPtr main = here.game().mainTimeline();
    if (!l || !main || doorOpened(*l)) return out;
    Stage& stage = *here.stage();
    auto then = [](std::optional<std::string> failed, Session& s, Player& p) {
        if (!failed) failed = p.settle();
        if (!failed) failed = pickUpInView(s, p);
        return failed;
    };
    // Taps on what is armed (with the window open, only in the window), apart from what leads out of the
    // level or only moves the panel.
    static const std::set<std::string> aside = {"HOME_BTN", "HINT_BTN", "rateBtn", "Up_Arr", "Down_Arr"};
    bool window = l->windowFrame() != 0;
    ClipPtr windowClip = l->levelChild("IN_WIN_PAN");
    for (auto& spot : play::armedSpots(stage, *l->GAME_LEVEL)) {
        if (aside.contains(spot.clip->name()) || spot.clip->parent() == l->GME_PAN_CLIP.get()) continue;
        bool inWindow = spot.clip->name() == "CloseBtn";
        for (const Clip* c = spot.clip.get(); c && !inWindow; c = c->parent())
            inWindow = c == windowClip.get();
        if (window && !inWindow) continue;
        std::string line = play::tapLine(stage, *main, spot);
        out.push_back({line, [line, then](Session& s, Player& p) { return then(p.run(line), s, p); }});
    }
    // Each item of the panel: a tap (an inspectable item opens the window), a drop on each drop area.
    auto areas = play::dropAreas(*l->GAME_LEVEL);
    std::vector<int> items = l->GME_ARRAY;
    std::sort(items.begin(), items.end());
    for (int item : items) {
        std::string name = "item " + std::to_string(item);
        out.push_back(
            {"tap " + name, [item, then](Session& s, Player& p) -> std::optional<std::string> {
                 auto at = showIcon(s, p, item);
                 if (!at) return std::nullopt;  // out of reach: nothing happens
                 return then(p.run("tapat " + play::coordinate(at->x) + " " + play::coordinate(at->y)), s, p);
             }});
        for (auto& area : areas) {
            std::string label = "drop " + name + " on " + area.clip->path();
            Point to = area.at;
            out.push_back(
                {label, [item, to, label, then](Session& s, Player& p) -> std::optional<std::string> {
                     auto at = showIcon(s, p, item);
                     if (!at) return std::nullopt;
                     for (auto& line : play::dragLines(*at, to, label))
                         if (auto f = p.run(line)) return f;
                     return then(std::nullopt, s, p);
                 }});
        }
    }
    // The armed puzzle, solved by its answer; a puzzle whose moment comes round is waited for.
    if (l->armedPuzzle()) {
        out.push_back(
            {"solve the puzzle", [then](Session& s, Player& p) -> std::optional<std::string> {
                 for (int press = 0; press < kMostPresses; ++press) {
                     LevelEngine* level = levelOf(s);
                     auto answerNow = [&] {
                         return level && level->armedPuzzle() && !level->armedPuzzle()->answer().empty();
                     };
                     if (press == 0)
                         if (auto f = p.waitFor(answerNow, kTimedPressMs)) return f;
                     if (!answerNow()) break;
                     ClipPtr part = level->armedPuzzle()->answer().front();
                     auto at = play::reachablePoint(*s.stage(), *part);
                     if (!at) break;
                     if (auto f = p.run(play::tapLine(*s.stage(), *s.game().mainTimeline(), {part, *at})))
                         return f;
                     if (auto f = p.settle()) return f;
                 }
                 return then(std::nullopt, s, p);
             }});
    }
    // Home, yes, the level again from the level select, continue.
    std::string card = "L" + std::to_string(l->def.number);
    out.push_back({"leave and continue", [card, then](Session& s, Player& p) -> std::optional<std::string> {
                       for (const char* line : {"tap @level.HOME_BTN", "tap @level.HomeMc.hmeYesBtn"})
                           if (auto f = p.run(line)) return f;
                       if (auto f = p.settle()) return f;
                       if (auto f = p.run("tap " + card)) return f;
                       if (auto f = p.settle()) return f;
                       return then(p.run("tap @level.LOADBTN"), s, p);
                   }});
    return out;
}

std::optional<std::string> performByLabel(Session& s, Player& p, const std::string& label) {
    for (auto& a : actionsHere(s))
        if (a.label == label) return a.perform(s, p);
    return "no action \"" + label + "\" here";
}

// [SECTION] the states seen, shared by the processes

std::uint64_t hashOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h | 1;  // 0 marks a free entry
}

// An open-addressing table of state hashes in memory all processes share. Only one process runs at a time.
class SeenStates {
public:
    static constexpr size_t kSlots = size_t(1) << 22;

    SeenStates() {
        void* p = mmap(nullptr, sizeof(Memory), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        memory_ = p == MAP_FAILED ? nullptr : static_cast<Memory*>(p);
    }
    ~SeenStates() {
        if (memory_) munmap(memory_, sizeof(Memory));
    }
    SeenStates(const SeenStates&) = delete;
    SeenStates& operator=(const SeenStates&) = delete;
    bool ready() const { return memory_ != nullptr; }

    // The state's number, and whether it is new.
    std::pair<int, bool> add(const std::string& key) {
        std::uint64_t h = hashOf(key);
        for (size_t i = h % kSlots;; i = (i + 1) % kSlots) {
            if (memory_->hash[i] == h) return {memory_->id[i], false};
            if (memory_->hash[i] == 0) {
                memory_->hash[i] = h;
                memory_->id[i] = memory_->count++;
                return {memory_->id[i], true};
            }
        }
    }

private:
    struct Memory {
        int count;
        std::uint64_t hash[kSlots];
        int id[kSlots];
    };
    Memory* memory_ = nullptr;
};

// [SECTION] the graph as the log holds it

// One record a line, tab separated:
//   S id from door key slot     a state, found from state `from` (-1 for the first), its save slot's data
//   E from to label lines       an action and the lines it played (separated by \x1f)
//   X id                        explored          N id    not the same state when continued from its slot
//   F from label message lines  a fault
struct Graph {
    struct Edge {
        int to;
        std::string label;
        Lines lines;
    };
    struct State {
        int from = -1;
        std::string label;  // of the action that found it
        bool door = false;
        std::string key, slot;
    };
    struct Fault {
        int from;
        std::string label, message;
        Lines lines;
    };
    std::map<int, State> states;
    std::map<int, std::vector<Edge>> edges;
    std::set<int> explored, notBySlot;
    std::vector<Fault> faults;
    std::vector<int> found;  // states in the order they were found

    // Reads the records written since the last call.
    void readMore(std::ifstream& in) {
        in.clear();
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::string part;
            std::istringstream fields(line);
            while (std::getline(fields, part, '\t')) f.push_back(part);
            auto id = [&](size_t i) { return i < f.size() ? std::atoi(f[i].c_str()) : -1; };
            auto text = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
            if (f.empty()) continue;
            if (f[0] == "S") {
                states[id(1)] = {id(2), {}, text(3) == "1", text(4), text(5)};
                found.push_back(id(1));
            } else if (f[0] == "E") {
                edges[id(1)].push_back({id(2), text(3), split(text(4))});
                auto& s = states[id(2)];
                if (s.from == id(1) && s.label.empty()) s.label = text(3);
            } else if (f[0] == "X") {
                explored.insert(id(1));
            } else if (f[0] == "N") {
                notBySlot.insert(id(1));
            } else if (f[0] == "F") {
                faults.push_back({id(1), text(2), text(3), split(text(4))});
            }
        }
    }

    static Lines split(const std::string& text) {
        Lines out;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, '\x1f'))
            if (!part.empty()) out.push_back(part);
        return out;
    }

    // The states from which one of `targets` can be reached.
    std::set<int> reaching(const std::set<int>& targets) const {
        std::map<int, std::vector<int>> back;
        for (auto& [from, list] : edges)
            for (auto& e : list) back[e.to].push_back(from);
        std::set<int> out = targets;
        std::deque<int> todo(targets.begin(), targets.end());
        while (!todo.empty()) {
            int at = todo.front();
            todo.pop_front();
            for (int from : back[at])
                if (out.insert(from).second) todo.push_back(from);
        }
        return out;
    }

    // The fewest actions from the first state to a state with the door open, over the actions tried.
    std::optional<std::vector<std::string>> shortestSolution() const {
        std::map<int, std::pair<int, const std::string*>> cameFrom{{0, {-1, nullptr}}};
        std::deque<int> todo{0};
        while (!todo.empty()) {
            int at = todo.front();
            todo.pop_front();
            if (states.contains(at) && states.at(at).door) {
                std::vector<std::string> labels;
                for (int s = at; cameFrom.at(s).second; s = cameFrom.at(s).first)
                    labels.insert(labels.begin(), *cameFrom.at(s).second);
                return labels;
            }
            auto it = edges.find(at);
            if (it == edges.end()) continue;
            for (auto& e : it->second)
                if (cameFrom.emplace(e.to, std::pair{at, &e.label}).second) todo.push_back(e.to);
        }
        return std::nullopt;
    }
};

// [SECTION] exploring

std::string joined(const Lines& lines) {
    std::string out;
    for (auto& l : lines) out += (out.empty() ? "" : "\x1f") + l;
    return out;
}

class Explorer {
public:
    Explorer(Session& s, const Options& o, const fs::path& log)
        : s_(s),
          o_(o),
          player_(s),
          log_(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600)) {}
    ~Explorer() {
        if (log_ >= 0) ::close(log_);
    }
    Explorer(const Explorer&) = delete;
    Explorer& operator=(const Explorer&) = delete;
    bool ready() const { return log_ >= 0 && seen_.ready(); }
    play::GameChecks& checks() { return checks_; }
    Player& player() { return player_; }

    // The process stands in the first state: it stays there, and every state is explored from a child of it.
    void run(const fs::path& log, Graph& g) {
        LevelEngine* l = levelOf(s_);
        addState(*l, -1);
        std::ifstream in(log);
        g.readMore(in);
        int explored = 0;
        // The states to explore, first found first; or those with the most progress first.
        std::set<std::pair<long, int>> todo;
        size_t queued = 0;
        auto queueFound = [&] {
            for (; queued < g.found.size(); ++queued) {
                int id = g.found[queued];
                if (g.states[id].door) continue;
                // Progress first: the most flags and items, the latest found among equals (so it goes deep).
                long rank = o_.progressFirst ? -(long(progressOf(g.states[id].key)) << 32) - long(queued)
                                             : long(queued);
                todo.insert({rank, id});
            }
        };
        queueFound();
        while (!todo.empty() && explored < o_.maxStates) {
            int id = todo.begin()->second;
            todo.erase(todo.begin());
            ++explored;
            // Continued from its slot; where that is not the same state, the way there from its parent.
            bool viaSlot = !g.notBySlot.contains(id);
            runChild("explore", id, [&] { exploreFrom(g, id, viaSlot); });
            g.readMore(in);
            if (viaSlot && g.notBySlot.contains(id)) {
                runChild("explore", id, [&] { exploreFrom(g, id, false); });
                g.readMore(in);
            }
            queueFound();
        }
    }

    // In a child of the first state: plays a solution again by the labels of its actions and writes the lines
    // it played as a scenario.
    void writeSolution(const std::vector<std::string>& labels, const Lines& entry) {
        runChild("write the solution", 0, [&] {
            std::ofstream file(o_.solution);
            file << "# The shortest way through level " << o_.level
                 << " that kestrelmoor-explore found: " << labels.size() << " actions.\n";
            for (auto& line : entry) file << line << "\n";
            for (auto& label : labels) {
                file << "# " << label << "\n";
                if (auto f = performByLabel(s_, player_, label)) return fault(0, label, *f, player_.take());
                for (auto& line : player_.take()) file << line << "\n";
            }
            LevelEngine* l = levelOf(s_);
            file << "expect level.HIT_ID_ARR[" << l->def.door.doneFlag << "] = 1\n";
        });
    }

private:
    void addState(const LevelEngine& l, int from) {
        std::string key = stateKey(l);
        auto [id, fresh] = seen_.add(key);
        if (!fresh) return;
        write({"S", std::to_string(id), std::to_string(from), doorOpened(l) ? "1" : "0", key,
               play::GameChecks::stateAsSlot(l).dump()});
    }

    // Stands in state `id` again and tries each of its actions in a child.
    void exploreFrom(const Graph& g, int id, bool viaSlot) {
        if (auto failed = standIn(g, id, viaSlot)) {
            if (*failed == "N") return write({"N", std::to_string(id)});
            return fault(id, "coming back to the state", *failed, player_.take());
        }
        player_.take();
        for (auto& action : actionsHere(s_)) {
            runChild(action.label, id, [&] {
                alarm(unsigned(o_.actionSeconds));
                auto failed = action.perform(s_, player_);
                Lines lines = player_.take();
                if (!failed) failed = checks_.check(s_);
                LevelEngine* l = levelOf(s_);
                if (!failed && !l) failed = "the level is no longer running";
                if (failed) return fault(id, action.label, *failed, lines);
                std::string key = stateKey(*l);
                addState(*l, id);
                write({"E", std::to_string(id), std::to_string(seen_.add(key).first), action.label,
                       joined(lines)});
            });
        }
        write({"X", std::to_string(id)});
    }

    // Brings this process (a copy of the first state's) to state `id`: "N" when its slot continues to
    // another state, the fault otherwise, nullopt when there.
    std::optional<std::string> standIn(const Graph& g, int id, bool viaSlot) {
        const Graph::State& st = g.states.at(id);
        if (st.from < 0) return std::nullopt;
        if (viaSlot) {
            if (auto f = continueFrom(nlohmann::json::parse(st.slot))) return f;
        } else {
            if (auto f = standIn(g, st.from, !g.notBySlot.contains(st.from))) return f;
            if (auto f = performByLabel(s_, player_, st.label)) return f;
        }
        LevelEngine* l = levelOf(s_);
        if (!l) return "the level is not running";
        if (stateKey(*l) == st.key) return std::nullopt;
        if (!viaSlot) return "the way there leads elsewhere: " + stateKey(*l);
        // A view the slot does not keep (a close-up's inner label, the window) is found by the way there; a
        // slot that continues with other progress than it was saved with is a fault of the game.
        auto progress = [](const std::string& key) { return key.substr(key.find(" | ")); };
        if (progress(stateKey(*l)) != progress(st.key))
            return "continuing its save slot gives other progress: " + stateKey(*l);
        return "N";
    }

    // Leaves the level, puts the data on the level's save slot and continues it.
    std::optional<std::string> continueFrom(const nlohmann::json& slot) {
        LevelEngine* l = levelOf(s_);
        std::string card = "L" + std::to_string(l->def.number), name = l->def.slot;
        for (const char* line : {"tap @level.HOME_BTN", "tap @level.HomeMc.hmeYesBtn"})
            if (auto f = player_.run(line)) return f;
        if (auto f = player_.settle()) return f;
        Record& r = s_.store().record(name);
        r.clear();
        for (auto& [key, value] : slot.items()) r.set(key, value);
        if (!r.flush()) return "cannot write the save slot";
        if (auto f = player_.run("tap " + card)) return f;
        if (auto f = player_.settle()) return f;
        if (auto f = player_.run("tap @level.LOADBTN")) return f;
        return player_.settle();
    }

    // Runs `body` in a forked child and waits for it; a child that dies or hangs is a fault.
    void runChild(const std::string& label, int from, const std::function<void()>& body) {
        std::cout.flush();
        std::cerr.flush();
        pid_t pid = fork();
        if (pid < 0) return fault(from, label, "cannot fork", {});
        if (pid == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status))
            fault(from, label,
                  WTERMSIG(status) == SIGALRM ? "hung"
                                              : "crashed (signal " + std::to_string(WTERMSIG(status)) + ")",
                  {});
        else if (WEXITSTATUS(status) != 0)
            fault(from, label, "crashed (exit status " + std::to_string(WEXITSTATUS(status)) + ")", {});
    }

    void fault(int from, const std::string& label, const std::string& message, const Lines& lines) {
        write({"F", std::to_string(from), label, message, joined(lines)});
    }

    // One record, in one write so that it lands whole.
    void write(const std::vector<std::string>& fields) {
        std::string line;
        for (auto& f : fields) {
            std::string clean = f;
            std::replace(clean.begin(), clean.end(), '\t', ' ');
            std::replace(clean.begin(), clean.end(), '\n', ' ');
            line += (line.empty() ? "" : "\t") + clean;
        }
        line += "\n";
        if (::write(log_, line.data(), line.size()) < 0)
            std::cerr << "kestrelmoor-explore: cannot write the log\n";
    }

    Session& s_;
    const Options& o_;
    Player player_;
    play::GameChecks checks_;
    SeenStates seen_;
    int log_;
};

// The way from the start of the app to the first room of a new game of the level, without ads.
std::optional<std::string> enterLevel(Session& s, Player& p, int level) {
    std::string card = "L" + std::to_string(level);
    if (auto f = p.run("until main.label = a2 within 5000")) return f;
    if (s.ads().fullScreenUp())
        if (auto f = p.run("close-ad")) return f;
    for (const char* line : {"ads nofill", "tap play_btn", "tap next_btns"})
        if (auto f = p.run(line)) return f;
    // A locked level: the unlock dialog's yes opens it (with no video to fill, at once).
    std::string problem;
    auto locked = s.evaluate(*scenario::parseExpr(card + ".frame", &problem), &problem);
    if (locked && *locked == 2) {
        for (std::string line : {"tap " + card, std::string("tap level_ad.levelYes")})
            if (auto f = p.run(line)) return f;
        if (auto f = p.settle()) return f;
    }
    if (auto f = p.run("tap " + card)) return f;
    if (auto f = p.settle()) return f;
    if (!levelOf(s)) return "level " + std::to_string(level) + " has no controller";
    if (auto f = p.run("tap @level.Play_level")) return f;
    return p.settle();
}

// A scenario's lines, played and kept; then the game rests.
std::optional<std::string> playFrom(Session& s, Player& p, const fs::path& file) {
    std::ifstream in(file);
    if (!in) return "cannot read " + file.string();
    std::string line;
    while (std::getline(in, line)) {
        auto parsed = scenario::parseScript(line, file.string());
        if (!parsed.script) return file.string() + ": " + parsed.error.message;
        if (parsed.script->commands.empty()) continue;
        if (auto f = p.run(line)) return f;
    }
    if (!levelOf(s)) return file.string() + " ends outside a level";
    return p.settle();
}

}  // namespace

// [SECTION] the report

int explore(Session& session, const Options& options, std::ostream& out, std::ostream& err) {
    char pattern[] = "/tmp/kestrelmoor-explore-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        err << "kestrelmoor-explore: cannot make the log file\n";
        return 2;
    }
    ::close(fd);
    fs::path log = pattern;
    Graph g;
    int status = 2;
    {
        Explorer explorer(session, options, log);
        FramesOnly frames(explorer.checks());
        session.setWatch(&frames);
        std::optional<std::string> failed;
        if (auto start = session.start("explore")) failed = start->message;
        if (!failed) {
            failed = options.from.empty() ? enterLevel(session, explorer.player(), options.level)
                                          : playFrom(session, explorer.player(), options.from);
        }
        Lines entry = explorer.player().take();
        if (!explorer.ready() || failed) {
            err << "kestrelmoor-explore: cannot explore level " << options.level << ": "
                << (failed ? *failed : std::string("no memory for the states")) << "\n";
        } else {
            explorer.run(log, g);
            status = 0;
            auto solution = g.shortestSolution();
            if (solution && !options.solution.empty()) {
                explorer.writeSolution(*solution, entry);
                std::ifstream in(log);
                g = Graph();
                g.readMore(in);
            }
        }
    }
    fs::remove(log);
    if (status == 2) return status;

    // Faults; then dead ends: explored states from which no open door can be reached. A state whose fate is
    // not known (not explored within the bound, or leading only to such) is not counted.
    for (auto& f : g.faults)
        out << "fault: " << f.message << ", after \"" << f.label << "\" in state " << f.from << " ("
            << g.states[f.from].key << ")\n";
    std::set<int> doors, open;
    for (auto& [id, st] : g.states) {
        if (st.door)
            doors.insert(id);
        else if (!g.explored.contains(id))
            open.insert(id);
    }
    std::set<int> winnable = g.reaching(doors), unknown = g.reaching(open);
    int dead = 0;
    for (auto& [id, st] : g.states) {
        if (winnable.contains(id) || unknown.contains(id)) continue;
        if (++dead <= 20) out << "dead end: state " << id << " (" << st.key << ")\n";
    }
    if (!open.empty()) {
        bool bounded = int(g.explored.size()) >= options.maxStates;
        out << open.size() << " states found were not explored ("
            << (bounded ? "the bound of " + std::to_string(options.maxStates) + " states was reached"
                        : std::string("a fault on the way to them"))
            << ")\n";
    }
    std::optional<size_t> steps;
    if (auto solution = g.shortestSolution()) steps = solution->size();
    out << g.states.size() << " states, " << dead << " dead ends, shortest solution "
        << (steps ? std::to_string(*steps) + " steps" : std::string("not found")) << "\n";
    return dead > 0 || !g.faults.empty() || (open.empty() && !steps) ? 1 : 0;
}

}  // namespace km::explore
