// kestrelmoor-explore LEVEL: walks every state of a level through the real game headless and reports the
// states from which the exit door can no longer be reached.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "levels/levels.hpp"
#include "platform/content/loader.hpp"
#include "tools/explore/explorer.hpp"
#include "tools/scenario/shell_game.hpp"

namespace {

namespace fs = std::filesystem;

// The level range and the 100000 default are written out by hand here, so they must change
// together with the check in main and with Options::maxStates.
constexpr const char* kUsage =
    "usage: kestrelmoor-explore LEVEL [options]\n"
    "  explores level LEVEL (1..3) from a new game and ends with N states, M dead ends, shortest solution K "
    "steps\n"
    "options:\n"
    "  --max-states N    explore at most N states (100000)\n"
    "  --progress-first  explore the states with the most flags and items first\n"
    "  --solution FILE   write the shortest solution found as a scenario\n"
    "  --from FILE.scn   explore from where the scenario leaves the game (a walkthrough cut anywhere)\n"
    "  --content DIR     the content folder (default: the game's own)\n";

// Succeeds only when from_chars uses up the whole text and the number lies in lo..hi, both ends
// included. "12x" stops at the x, empty text and a leading plus or space do not parse, and a
// number too large for int sets ec; each gives nullopt.
std::optional<int> whole(const std::string& text, int lo, int hi) {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) return std::nullopt;
    return n;
}

// Returns the exit code, so main can report a problem and leave in one statement. 2 is also what
// explore returns when it cannot start.
int usage(const std::string& problem) {
    std::cerr << "kestrelmoor-explore: " << problem << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    km::explore::Options o;
    std::optional<fs::path> content;
    bool levelGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Checked before any branch runs, so each argv[++i] below stays inside the arguments. The
        // next argument is taken as the value even if it starts with a dash.
        bool takesValue = a == "--max-states" || a == "--solution" || a == "--content" || a == "--from";
        if (takesValue && i + 1 >= argc) return usage(a + " needs a value");
        if (a == "--max-states") {
            auto n = whole(argv[++i], 1, 100000000);
            if (!n) return usage(a + " takes a whole number from 1");
            o.maxStates = *n;
        } else if (a == "--progress-first") {
            o.progressFirst = true;
        } else if (a == "--from") {
            o.from = argv[++i];
        } else if (a == "--solution") {
            o.solution = argv[++i];
        } else if (a == "--content") {
            // Catches unknown options and a second level alike. A negative level such as -1 also
            // ends here, not at the range check below.
            content = fs::path(argv[++i]);
        } else if (a.starts_with("-") || levelGiven) {
            return usage("unexpected " + a);
        } else {
            auto n = whole(a, 1, 3);
            if (!n) return usage("LEVEL is 1, 2 or 3: " + a);
            o.level = *n;
            levelGiven = true;
        }
    }
    if (!levelGiven) return usage("no level given");
    std::error_code ec;
    // The error_code overload does not throw; if the link cannot be read, argv[0] is the starting
    // point for finding the content instead.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    fs::path folder = content ? *content : km::findContentDir(ec ? fs::path(argv[0]) : self);
    km::LoadResult loaded = km::loadLibrary(folder);
    if (!loaded.library) {
        std::cerr << "kestrelmoor-explore: cannot load the content in " << folder.string() << ": "
                  << loaded.error << "\n";
        return 2;
    }
    // Takes the session's output and is never printed, which keeps it out of the report on
    // std::cout.
    std::ostringstream quiet;
    // The store in memory: each process of the exploration has its own copy.
    km::scenario::Session session(*loaded.library, km::scenario::shellStarter(km::gameLevels()), std::nullopt,
                                  quiet, false);
    return km::explore::explore(session, o, std::cout, std::cerr);
}
