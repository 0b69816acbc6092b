// kestrelmoor-savecrash: the saves under abuse. A process that flushes the save slots over and over is
// killed with SIGKILL at random moments; after each kill every record must read back whole as one of the
// versions written, be a slot the level continues, and the game must continue from it. Then the same game
// saves on a full device and into a read-only folder: a warning, the notice, play goes on, and nothing
// saved before is lost.
//
//   kestrelmoor-savecrash [--kills N] [--seed S]      (40 kills, seed 1)
//
// Ends with `N kills, M records lost`; exit status 1 when anything was lost or a check failed.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>

#include "engine/level_engine.hpp"
#include "levels/level1/level1.hpp"
#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "platform/display/log.hpp"
#include "platform/services/file_store.hpp"
#include "tools/scenario/session.hpp"
#include "tools/scenario/shell_game.hpp"
#include "tools/scenario/ways.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
const char* const kSlots[] = {"Kestrelmoor-01", "Kestrelmoor-02", "Kestrelmoor-03"};

// A folder of its own for one run.
struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "kestrelmoor-savecrash-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays scenario lines on the game; the first failure, or "".
std::string play(km::scenario::Session& s, const std::string& text) {
    auto parsed = km::scenario::parseScript(text, "savecrash");
    if (!parsed.script) return "bad lines: " + parsed.error.message;
    for (auto& cmd : parsed.script->commands)
        if (auto failed = s.step(cmd)) return "line " + std::to_string(failed->line) + ": " + failed->message;
    return "";
}

const std::string kToLevel1 = km::scenario::wayToLevel1();

// Version v of the slot: the genuine one with the counters of v (each a value play can produce).
json version(const json& slot, int v) {
    json out = slot;
    out["Score"] = 7 * v;
    out["TIMECNT"] = 480 - v % 479;
    return out;
}
int versionOf(const json& data) {
    return data.contains("Score") && data["Score"].is_number_integer() ? data["Score"].get<int>() / 7 : -1;
}

class Run {
public:
    explicit Run(const km::Library& library) : library_(library) {}

    // A genuine level 1 slot, saved by the game through the home dialog.
    std::string makeSlot(const fs::path& folder, json& slot) {
        std::ostringstream quiet;
        km::scenario::Session s(library_, km::scenario::shellStarter(km::gameLevels()), folder, quiet, false);
        if (auto failed = s.start("savecrash")) return failed->message;
        std::string f = play(s, kToLevel1 +
                                    "tap @level.Play_level\ntap @level.RightBtn\n"
                                    "tap @level.HOME_BTN\ntap @level.HomeMc.hmeYesBtn\n");
        if (!f.empty()) return f;
        km::Log log;
        slot = km::FileStore(folder, log).record(kSlots[0]).data();
        return slot.empty() ? "the game saved nothing" : "";
    }

    // Kills a writer at a random moment; what is lost, or "".
    // `seen` is each record's version after the last kill: it must hold that one or a later one.
    std::string kill(const fs::path& folder, const json& slot, std::array<int, 3>& seen,
                     std::mt19937_64& rng) {
        int base = *std::max_element(seen.begin(), seen.end());
        pid_t writer = fork();
        if (writer == 0) {
            km::Log log;
            km::FileStore store(folder, log);
            for (int v = base + 1;; ++v) {
                json data = version(slot, v);
                for (const char* name : kSlots) {
                    km::Record& r = store.record(name);
                    for (auto& [key, value] : data.items()) r.set(key, value);
                    r.flush();
                }
            }
        }
        ::usleep(unsigned(std::uniform_int_distribution<int>(0, 30000)(rng)));
        ::kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        // Every record whole, a version that was written, a slot the level continues.
        static const km::LevelDef def = km::level1::definition();
        km::Log log;
        km::FileStore store(folder, log);
        // Old or new: the version there after the last kill, or one written since.
        for (size_t i = 0; i < seen.size(); ++i) {
            const char* name = kSlots[i];
            const km::Record& r = store.record(name);
            if (r.unreadable()) return std::string(name) + " does not read back: " + r.problem();
            int v = versionOf(r.data());
            if (v < seen[i] || r.data() != version(slot, v))
                return std::string(name) + " holds no version written";
            seen[i] = v;
            if (std::string why = km::savedGameProblem(def, r.data()); !why.empty())
                return std::string(name) + " would not be continued: " + why;
        }
        return "";
    }

    // The game continues from the slot on the device, with its counters.
    std::string continues(const fs::path& folder) {
        km::Log log;
        json data = km::FileStore(folder, log).record(kSlots[0]).data();
        std::ostringstream quiet;
        km::scenario::Session s(library_, km::scenario::shellStarter(km::gameLevels()), folder, quiet, false);
        if (auto failed = s.start("savecrash")) return failed->message;
        std::string f = play(s, kToLevel1 +
                                    "expect @level.LOADBTN.frame = 2\ntap @level.LOADBTN\n"
                                    "expect level.Score = " +
                                    data["Score"].dump() + "\n");
        return f;
    }

    // The game saves where writes fail: the save reports it, the notice shows, play goes on, the device
    // keeps what it had. `prepare` runs in the child that plays (it may take away the folder's writes).
    std::string savesWhereWritesFail(const fs::path& folder, const std::function<bool()>& prepare) {
        std::string before = bytesOf(folder / (std::string(kSlots[0]) + ".json"));
        int pipe[2];
        if (::pipe(pipe) != 0) return "no pipe";
        pid_t player = fork();
        if (player == 0) {
            ::close(pipe[0]);
            std::string why = prepare() ? "" : "-";  // "-": cannot make the folder fail here
            if (why.empty()) {
                std::ostringstream quiet;
                km::scenario::Session s(library_, km::scenario::shellStarter(km::gameLevels()), folder, quiet,
                                        false);
                auto failed = s.start("savecrash");
                why = failed ? failed->message
                             : play(s, kToLevel1 +
                                           "tap @level.LOADBTN\ntap @level.LeftBtn\n"
                                           "tap @level.HOME_BTN\ntap @level.HomeMc.hmeYesBtn\n"
                                           "expect main.saveNotice.y = 0\nexpect main.label = a4\n"
                                           "expect gate = open\n");
                if (why.empty() && s.stage()->log().warnings() == 0) why = "no warning";
            }
            (void)!::write(pipe[1], why.data(), why.size());
            _exit(0);
        }
        ::close(pipe[1]);
        std::string why;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) why.append(buffer, size_t(n));
        ::close(pipe[0]);
        waitpid(player, nullptr, 0);
        if (why == "-") return why;
        if (why.empty() && bytesOf(folder / (std::string(kSlots[0]) + ".json")) != before)
            why = "the slot on the device changed";
        return why;
    }

private:
    const km::Library& library_;
};

// The folder made read-only for this process: its permissions, and where they do not bind (root), a
// read-only mount of it in a namespace of the process's own.
bool readOnly(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(folder.c_str(), W_OK) != 0) return true;
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// No file may grow: every write fails as on a full device.
bool full() {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit none{0, 0};
    return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 40;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string v = i + 1 < argc ? argv[i + 1] : "";
        auto parse = [&](auto& out) {
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
            return ec == std::errc() && end == v.data() + v.size() && !v.empty();
        };
        if ((a == "--kills" && parse(kills) && kills >= 0) || (a == "--seed" && parse(seed))) {
            ++i;
            continue;
        }
        std::cerr << "usage: kestrelmoor-savecrash [--kills N] [--seed S]\n";
        return 2;
    }
    km::LoadResult loaded = km::loadLibrary(KM_SOURCE_CONTENT_DIR);
    if (!loaded.library) {
        std::cerr << "kestrelmoor-savecrash: cannot load the content: " << loaded.error << "\n";
        return 2;
    }
    Run run(*loaded.library);
    std::mt19937_64 rng(seed);
    int lost = 0, faults = 0;
    Folder folder;
    json slot;
    if (std::string f = run.makeSlot(folder.path, slot); !f.empty()) {
        std::cerr << "kestrelmoor-savecrash: cannot make a slot: " << f << "\n";
        return 1;
    }
    {
        km::Log log;
        km::FileStore store(folder.path, log);
        json first = version(slot, 0);
        for (const char* name : kSlots) {
            for (auto& [key, value] : first.items()) store.record(name).set(key, value);
            store.record(name).flush();
        }
    }
    std::array<int, 3> seen{0, 0, 0};
    for (int k = 1; k <= kills; ++k) {
        std::string f = run.kill(folder.path, slot, seen, rng);
        if (!f.empty()) {
            ++lost;
            std::cout << "kill " << k << ": " << f << "\n";
            break;  // the records are not what the next kills build on
        }
        // Continuing takes longer than a kill: every few kills, and the last.
        if (k % 10 == 0 || k == kills) {
            if (std::string c = run.continues(folder.path); !c.empty()) {
                ++faults;
                std::cout << "kill " << k << ": the game does not continue: " << c << "\n";
            }
        }
    }
    for (auto& [what, prepare] : std::vector<std::pair<std::string, std::function<bool()>>>{
             {"full device", full}, {"read-only folder", [&] { return readOnly(folder.path); }}}) {
        std::string f = run.savesWhereWritesFail(folder.path, prepare);
        std::cout << what << ": "
                  << (f.empty()  ? "a warning, the notice, play goes on, nothing lost"
                      : f == "-" ? "not tried (cannot be made here)"
                                 : f)
                  << "\n";
        if (!f.empty() && f != "-") ++faults;
        std::error_code ec;
        fs::permissions(folder.path, fs::perms::owner_all, ec);
    }
    std::cout << "versions written by the killed writers: up to "
              << *std::max_element(seen.begin(), seen.end()) << "\n";
    std::cout << kills << " kills, " << lost << " records lost\n";
    return lost || faults ? 1 : 0;
}
