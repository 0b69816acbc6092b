#include "tools/explore/explorer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
// [SECTION] exploring
// [SECTION] the graph

namespace km::explore {

namespace {

namespace fs = std::filesystem;
using scenario::Session;
using Lines = std::vector<std::string>;

// [SECTION] playing lines

constexpr double kChunkMs = 100;         // the game runs on in steps of this while it settles
constexpr int kQuietChunks = 3;          // at rest when nothing has moved for this many steps
constexpr double kSettleMs = 30000;      // more than any animation of the game
constexpr double kTimedPressMs = 15000;  // a puzzle whose right moment comes round (the cuckoo's button)
constexpr int kMostPresses = 64;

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

LevelEngine* levelOf(Session& s) {
    return dynamic_cast<LevelEngine*>(s.game().runningLevel());
}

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

    // Lets the game run until it rests: the gate open, no full-screen ad, no tween, no clip of the level
    // playing. Kept as one wait, which replays the same frames.
    std::optional<std::string> settle() {
        double waited = 0;
        int quiet = 0;
        while (true) {
            if (s_.exited()) return "the app exited";
            if (resting()) {
                if (++quiet >= kQuietChunks) break;
            } else {
                quiet = 0;
            }
            if (waited >= kSettleMs) {
                if (!gateOpen()) return "the input stays closed";
                break;  // something plays on for ever with the input open: at rest enough
            }
            if (auto failed = run("wait " + std::to_string(int(kChunkMs)), false)) return failed;
            waited += kChunkMs;
        }
        if (waited > 0) played_.push_back("wait " + std::to_string(int(waited)));
        return std::nullopt;
    }

    // Waits, in the same steps, until `ready` holds or `ms` have passed.
    std::optional<std::string> waitFor(const std::function<bool()>& ready, double ms) {
        double waited = 0;
        while (!ready() && waited < ms) {
            if (auto failed = run("wait " + std::to_string(int(kChunkMs)), false)) return failed;
            waited += kChunkMs;
        }
        if (waited > 0) played_.push_back("wait " + std::to_string(int(waited)));
        return std::nullopt;
    }

    bool gateOpen() {
        ClipPtr main = s_.game().mainTimeline();
        return main && main->mouseChildren();
    }

    Lines take() { return std::exchange(played_, {}); }

private:
    bool resting() {
        if (!gateOpen() || s_.ads().fullScreenUp() || s_.stage().runningTweens() > 0) return false;
        return !play::animating(s_.stage());
    }

    Session& s_;
    Lines played_;
};

// [SECTION] the state and the actions of a state

std::string listOf(const std::vector<int>& v) {
    std::string out;
    for (int x : v) out += (out.empty() ? "" : ",") + std::to_string(x);
    return out.empty() ? "-" : out;
}

// What decides what the player can still do, in words.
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
    // The panel as the items it holds: their order only decides which page shows them.
    std::vector<int> panel = l.GME_ARRAY;
    std::sort(panel.begin(), panel.end());
    return view + " | flags " + listOf(flags) + " | taken " + listOf(taken) + " | done " + listOf(complete) +
           " | panel " + listOf(panel);
}

bool doorOpened(const LevelEngine& l) {
    return l.flag(l.def.door.doneFlag);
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
            if (!l) return std::nullopt;
            if (auto spot = play::iconSpot(s.stage(), *l, item)) return spot->at;
            ClipPtr pan = l->levelChild("PAN_MC");
            ClipPtr button = pan ? pan->child(arrow) : nullptr;
            double before = l->GME_PAN_CLIP->y();
            if (!button || p.run(std::string("tap @level.PAN_MC.") + arrow) || p.settle())
                return std::nullopt;
            if (l->GME_PAN_CLIP->y() == before) break;  // the last page that way
        }
    }
    return std::nullopt;
}

std::vector<Action> actionsHere(Session& here) {
    std::vector<Action> out;
    LevelEngine* l = levelOf(here);
    ClipPtr main = here.game().mainTimeline();
    if (!l || !main) return out;
    Stage& stage = here.stage();
    int number = l->def.number;
    // Taps on what is armed in the level, apart from what leads out of it or only moves the panel.
    static const std::set<std::string> aside = {"HOME_BTN", "HINT_BTN", "rateBtn", "Up_Arr", "Down_Arr"};
    for (auto& spot : play::armedSpots(stage, *l->GAME_LEVEL)) {
        if (aside.contains(spot.clip->name()) || spot.clip->parent() == l->GME_PAN_CLIP.get()) continue;
        std::string line = play::tapLine(stage, *main, spot);
        out.push_back({line, [line](Session&, Player& p) {
                           if (auto f = p.run(line)) return f;
                           return p.settle();
                       }});
    }
    // Each item of the panel: a tap (an inspectable item opens the window), a drop on each drop area.
    auto areas = play::dropAreas(*l->GAME_LEVEL);
    for (int item : l->GME_ARRAY) {
        std::string name = "item " + std::to_string(item);
        out.push_back({"tap " + name, [item](Session& s, Player& p) -> std::optional<std::string> {
                           auto at = showIcon(s, p, item);
                           if (!at) return std::nullopt;  // out of reach: nothing happens
                           if (auto f =
                                   p.run("tapat " + play::coordinate(at->x) + " " + play::coordinate(at->y)))
                               return f;
                           return p.settle();
                       }});
        for (auto& area : areas) {
            std::string label = "drop " + name + " on " + area.clip->path();
            Point to = area.at;
            out.push_back({label, [item, to, label](Session& s, Player& p) -> std::optional<std::string> {
                               auto at = showIcon(s, p, item);
                               if (!at) return std::nullopt;
                               for (auto& line : play::dragLines(*at, to, label))
                                   if (auto f = p.run(line)) return f;
                               return p.settle();
                           }});
        }
    }
    // The armed puzzle, solved by its answer; a puzzle whose moment comes round is waited for.
    if (l->armedPuzzle()) {
        out.push_back(
            {"solve the puzzle", [](Session& s, Player& p) -> std::optional<std::string> {
                 for (int press = 0; press < kMostPresses; ++press) {
                     LevelEngine* level = levelOf(s);
                     auto answerNow = [&] {
                         return level && level->armedPuzzle() && !level->armedPuzzle()->answer().empty();
                     };
                     if (press == 0)
                         if (auto f = p.waitFor(answerNow, kTimedPressMs)) return f;
                     if (!answerNow()) break;
                     ClipPtr part = level->armedPuzzle()->answer().front();
                     auto at = play::reachablePoint(s.stage(), *part);
                     if (!at) break;
                     if (auto f = p.run(play::tapLine(s.stage(), *s.game().mainTimeline(), {part, *at})))
                         return f;
                     if (auto f = p.settle()) return f;
                 }
                 return std::nullopt;
             }});
    }
    // Home, yes, the level again from the level select, continue.
    std::string card = "L" + std::to_string(number);
    out.push_back({"leave and continue", [card](Session&, Player& p) -> std::optional<std::string> {
                       for (const char* line : {"tap @level.HOME_BTN", "tap @level.HomeMc.hmeYesBtn"})
                           if (auto f = p.run(line)) return f;
                       if (auto f = p.settle()) return f;
                       if (auto f = p.run("tap " + card)) return f;
                       if (auto f = p.settle()) return f;
                       if (auto f = p.run("tap @level.LOADBTN")) return f;
                       return p.settle();
                   }});
    return out;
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
    static constexpr size_t kSlots = size_t(1) << 21;

    SeenStates() {
        void* p = mmap(nullptr, sizeof(Memory), PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        memory_ = p == MAP_FAILED ? nullptr : static_cast<Memory*>(p);
    }
    ~SeenStates() {
        if (memory_) munmap(memory_, sizeof(Memory));
    }
    bool ready() const { return memory_ != nullptr; }
    int count() const { return memory_->count; }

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

// [SECTION] exploring

// The files of a folder, to put back as they were.
class FolderCopy {
public:
    explicit FolderCopy(fs::path folder) : folder_(std::move(folder)) {
        std::error_code ec;
        for (auto& e : fs::directory_iterator(folder_, ec)) {
            std::ifstream in(e.path(), std::ios::binary);
            files_[e.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    void restore() const {
        std::error_code ec;
        for (auto& e : fs::directory_iterator(folder_, ec))
            if (!files_.contains(e.path().filename())) fs::remove_all(e.path(), ec);
        for (auto& [name, bytes] : files_) std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

private:
    fs::path folder_;
    std::map<fs::path, std::string> files_;
};

// The graph as the processes write it, one line a record, tab separated:
//   S id door key      a state                 E from to label lines   an action from a state
//   X id               explored                D id                    to be explored by replay
//   U id               beyond the bound        F from label message lines   a fault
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
    bool ready() const { return log_ >= 0 && seen_.ready(); }

    void start() {
        LevelEngine* l = levelOf(s_);
        auto [id, fresh] = seen_.add(stateKey(*l));
        write({"S", std::to_string(id), doorOpened(*l) ? "1" : "0", stateKey(*l)});
        exploreHere(id, 0);
    }

    // In a fresh child of this process: replays `lines` and explores the state they lead to.
    void exploreByReplay(int id, const std::string& key, const Lines& lines) {
        runChild("replay to " + std::to_string(id), id, [&] {
            for (auto& line : lines)
                if (auto f = player_.run(line)) return fault(id, "replay", *f, {});
            LevelEngine* l = levelOf(s_);
            std::string now = l ? stateKey(*l) : "no level";
            if (now != key) return fault(id, "replay", "the replay reached another state: " + now, lines);
            exploreHere(id, 0);
        });
    }

private:
    // Tries every action of the state this process stands in, each in a child.
    void exploreHere(int id, int chain) {
        for (auto& action : actionsHere(s_)) {
            runChild(action.label, id, [&] {
                alarm(unsigned(o_.actionSeconds));
                auto failed = action.perform(s_, player_);
                Lines lines = player_.take();
                if (!failed) failed = checks_.check(s_);
                LevelEngine* l = levelOf(s_);
                if (!failed && !l) failed = "the level is no longer running";
                if (failed) return fault(id, action.label, *failed, lines);
                alarm(0);
                std::string key = stateKey(*l);
                auto [to, fresh] = seen_.add(key);
                write({"E", std::to_string(id), std::to_string(to), action.label, joined(lines)});
                if (!fresh) return;
                write({"S", std::to_string(to), doorOpened(*l) ? "1" : "0", key});
                if (doorOpened(*l)) return;
                if (seen_.count() > o_.maxStates) return write({"U", std::to_string(to)});
                if (chain + 1 >= o_.maxChain) return write({"D", std::to_string(to)});
                exploreHere(to, chain + 1);
            });
        }
        write({"X", std::to_string(id)});
    }

    // Runs `body` in a forked child and waits for it; a child that dies or hangs is a fault of the action.
    // The child's process is a copy of this one; the store's folder is put back as it was after it.
    void runChild(const std::string& label, int from, const std::function<void()>& body) {
        FolderCopy store(s_.storeFolder());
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
        store.restore();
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

    static std::string joined(const Lines& lines) {
        std::string out;
        for (auto& l : lines) out += (out.empty() ? "" : "\x1f") + l;
        return out;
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

public:
    play::GameChecks& checks() { return checks_; }
};

// [SECTION] the graph

struct Edge {
    int to;
    std::string label;
    Lines lines;
};

struct Graph {
    std::map<int, std::string> key;
    std::set<int> doors, explored, deferred, beyond;
    std::map<int, std::vector<Edge>> edges;
    struct Fault {
        int from;
        std::string label, message;
        Lines lines;
    };
    std::vector<Fault> faults;

    static Lines split(const std::string& text) {
        Lines out;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, '\x1f'))
            if (!part.empty()) out.push_back(part);
        return out;
    }

    static Graph read(const fs::path& log) {
        Graph g;
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::string part;
            std::istringstream fields(line);
            while (std::getline(fields, part, '\t')) f.push_back(part);
            if (f.empty()) continue;
            auto id = [&](size_t i) { return i < f.size() ? std::atoi(f[i].c_str()) : -1; };
            auto text = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
            if (f[0] == "S") {
                g.key[id(1)] = text(3);
                if (text(2) == "1") g.doors.insert(id(1));
            } else if (f[0] == "E") {
                g.edges[id(1)].push_back({id(2), text(3), split(text(4))});
            } else if (f[0] == "X") {
                g.explored.insert(id(1));
            } else if (f[0] == "D") {
                g.deferred.insert(id(1));
            } else if (f[0] == "U") {
                g.beyond.insert(id(1));
            } else if (f[0] == "F") {
                g.faults.push_back({id(1), text(2), text(3), split(text(4))});
            }
        }
        return g;
    }

    // The fewest actions from state 0 to `to`, as the edges taken; nullopt when none leads there.
    std::optional<std::vector<const Edge*>> pathTo(const std::function<bool(int)>& goal) const {
        std::map<int, std::pair<int, const Edge*>> cameFrom{{0, {-1, nullptr}}};
        std::deque<int> todo{0};
        while (!todo.empty()) {
            int at = todo.front();
            todo.pop_front();
            if (goal(at)) {
                std::vector<const Edge*> path;
                for (int s = at; cameFrom.at(s).second; s = cameFrom.at(s).first)
                    path.insert(path.begin(), cameFrom.at(s).second);
                return path;
            }
            auto it = edges.find(at);
            if (it == edges.end()) continue;
            for (auto& e : it->second)
                if (cameFrom.emplace(e.to, std::pair{at, &e}).second) todo.push_back(e.to);
        }
        return std::nullopt;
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
};

Lines linesOf(const std::vector<const Edge*>& path) {
    Lines out;
    for (const Edge* e : path) out.insert(out.end(), e->lines.begin(), e->lines.end());
    return out;
}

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

}  // namespace

int explore(Session& session, const Options& options, std::ostream& out, std::ostream& err) {
    char pattern[] = "/tmp/kestrelmoor-explore-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
        err << "kestrelmoor-explore: cannot make the log file\n";
        return 2;
    }
    ::close(fd);
    fs::path log = pattern;
    Explorer explorer(session, options, log);
    if (!explorer.ready()) {
        err << "kestrelmoor-explore: cannot set up the exploration\n";
        return 2;
    }
    FramesOnly frames(explorer.checks());
    session.setWatch(&frames);
    Lines entry;
    {
        Player p(session);
        std::optional<std::string> failed;
        if (auto start = session.start("explore")) failed = start->message;
        if (!failed) failed = enterLevel(session, p, options.level);
        entry = p.take();
        if (failed) {
            err << "kestrelmoor-explore: cannot reach level " << options.level << ": " << *failed << "\n";
            fs::remove(log);
            return 2;
        }
    }
    explorer.start();
    // States left for later are explored from this process by replaying the way there, until none is left.
    std::set<int> replayed;
    Graph g = Graph::read(log);
    while (true) {
        std::vector<int> todo;
        for (int id : g.deferred)
            if (!g.explored.contains(id) && !replayed.contains(id)) todo.push_back(id);
        if (todo.empty()) break;
        for (int id : todo) {
            replayed.insert(id);
            auto path = g.pathTo([id](int s) { return s == id; });
            if (path) explorer.exploreByReplay(id, g.key[id], linesOf(*path));
        }
        g = Graph::read(log);
    }
    fs::remove(log);

    // Faults, then dead ends: explored states from which no open door can be reached. States whose fate is
    // unknown (beyond the bound, or leading only there) are not counted.
    for (auto& f : g.faults)
        out << "fault: " << f.message << ", after \"" << f.label << "\" from state " << f.from << " ("
            << g.key[f.from] << ")\n";
    std::set<int> winnable = g.reaching(g.doors);
    std::set<int> open = g.beyond;
    for (auto& [id, key] : g.key)
        if (!g.explored.contains(id) && !g.doors.contains(id)) open.insert(id);
    std::set<int> unknown = g.reaching(open);
    int dead = 0;
    for (auto& [id, key] : g.key) {
        if (winnable.contains(id) || unknown.contains(id)) continue;
        if (++dead <= 20) out << "dead end: state " << id << " (" << key << ")\n";
    }
    if (!g.beyond.empty())
        out << "the bound of " << options.maxStates << " states was reached; " << g.beyond.size()
            << " states were not explored\n";
    auto solution = g.pathTo([&](int s) { return g.doors.contains(s); });
    if (solution && !options.solution.empty()) {
        std::ofstream file(options.solution);
        file << "# The shortest way through level " << options.level
             << " that kestrelmoor-explore found: " << solution->size() << " actions.\n";
        for (auto& line : entry) file << line << "\n";
        for (const Edge* e : *solution) {
            file << "# " << e->label << "\n";
            for (auto& line : e->lines) file << line << "\n";
        }
    }
    out << g.key.size() << " states, " << dead << " dead ends, shortest solution "
        << (solution ? std::to_string(solution->size()) + " steps" : std::string("not found")) << "\n";
    bool complete = g.beyond.empty();
    return dead > 0 || !g.faults.empty() || (complete && !solution) ? 1 : 0;
}

}  // namespace km::explore
