/*
 * Turns a command line into scenario runs and an exit status. Options are parsed first, then every
 * scenario file, then the content is loaded unless the caller brought a library; only after that
 * does anything play. From there either the monkey takes over, or each script gets a session of
 * its own and a PASS or FAIL line. Checks and the monkey are reached through the extras passed in,
 * and asking for one the caller did not supply is a usage error.
 */
#include "tools/scenario/cli.hpp"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/content/loader.hpp"
#include "tools/scenario/session.hpp"

namespace km::scenario {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: kestrelmoor-scenario [options] FILE...\n"
    "       kestrelmoor-scenario --monkey SEED [--events N] [--replay FILE.scn]\n"
    "  runs each scenario on a fresh store in memory and prints PASS file or FAIL file:line: message;\n"
    "  the monkey plays N random events (2000) and checks the game after each\n"
    "options:\n"
    "  --check           check the game after every command, as the monkey does\n"
    "  --store DIR       keep the store in DIR across runs\n"
    "  --trace           print every label script by its name as it runs\n"
    "  --shot FILE.png   render the final state of each scenario\n"
    "  --content DIR     the content folder (default: the game's own)\n"
    "  --fixture         show the content's \"Main\" symbol alone, without the game\n";

struct Options {
    std::optional<fs::path> store;
    bool trace = false;
    std::optional<fs::path> shot;
    std::optional<fs::path> content;
    bool fixture = false;
    bool check = false;
    std::optional<MonkeyRun> monkey;
    // Any of the three monkey options fills `monkey`, so this tells a real request from a stray
    // --events or --replay.
    bool monkeySeedGiven = false;
    std::vector<std::string> files;
};

// A whole number in [lo, hi], the whole text.
template <class N>
std::optional<N> wholeNumber(const std::string& text, N lo, N hi) {
    N n{};
    // The whole text must be used: "12x" stops early and is refused, as are an empty text, a
    // leading space or plus sign, and a number too large for the type.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) return std::nullopt;
    return n;
}

// nullopt (with the reason in `problem`, empty for --help) when the command line is not one to run.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string* problem) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            // Advances the loop's own index, so the value is not read again as an argument.
            // Whatever follows is taken, even another option: "--store --trace" names a folder
            // "--trace".
            if (i + 1 < argc) return std::string(argv[++i]);
            *problem = a + " needs a value";
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            // An empty problem is how the caller tells help from an error. Help wins over mistakes
            // later on the line, but not over earlier ones.
            problem->clear();
            return std::nullopt;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--fixture") {
            o.fixture = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--monkey" || a == "--events" || a == "--replay") {
            auto v = value();
            if (!v) return std::nullopt;
            // Created by whichever option comes first, so the three may stand in any order.
            if (!o.monkey) o.monkey.emplace();
            if (a == "--replay") {
                o.monkey->replay = *v;
                o.monkey->keepReplay = true;
            } else if (a == "--monkey") {
                auto seed = wholeNumber<std::uint64_t>(*v, 0, UINT64_MAX);
                if (!seed) {
                    *problem = "--monkey takes a seed, a whole number: " + *v;
                    return std::nullopt;
                }
                o.monkey->seed = *seed;
                o.monkeySeedGiven = true;
            } else {
                auto events = wholeNumber<int>(*v, 1, 100000000);
                if (!events) {
                    *problem = "--events takes a whole number from 1: " + *v;
                    return std::nullopt;
                }
                o.monkey->events = *events;
            }
        } else if (a == "--store" || a == "--shot" || a == "--content") {
            auto v = value();
            if (!v) return std::nullopt;
            (a == "--store" ? o.store : a == "--shot" ? o.shot : o.content) = fs::path(*v);
            // Checked while parsing, so a wrong suffix is refused before any scenario has run.
            if (a == "--shot" && !v->ends_with(".png")) {
                *problem = "--shot takes a .png file: " + *v;
                return std::nullopt;
            }
        } else if (a.starts_with("-")) {
            *problem = "unknown option " + a;
            // A lone "-" ends here too. A file whose name starts with a dash has to be given as
            // "./-name".
            return std::nullopt;
        } else {
            o.files.push_back(a);
        }
    }
    if (o.monkey) {
        // Tested after the loop, when all arguments are known, so "--events 50 --monkey 7" is as
        // good as the other order.
        if (!o.monkeySeedGiven) {
            *problem = "--events and --replay go with --monkey SEED";
            return std::nullopt;
        }
        if (!o.files.empty()) {
            *problem = "the monkey plays no scenario files";
            return std::nullopt;
        }
        // Seed 7 gives "monkey-7.scn" in the current folder. keepReplay is left as it was, since
        // the user did not ask for the file by name.
        if (o.monkey->replay.empty()) o.monkey->replay = "monkey-" + std::to_string(o.monkey->seed) + ".scn";
        return o;
    }
    if (o.files.empty()) {
        *problem = "no scenario file given";
        return std::nullopt;
    }
    return o;
}

// An empty file gives an empty text; nullopt means that it could not be opened.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path executablePath(const char* argv0) {
    std::error_code ec;
    // Asks Linux for the running program first, because argv[0] is only what the caller chose to
    // pass; it serves when the link cannot be read.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::absolute(argv0, ec) : self;
}

}  // namespace

// Returns 0 when all scenarios passed or help was asked for, 1 when one failed, and 2 when nothing
// could be run: bad options, an unreadable or malformed file, or content that does not load. With
// --monkey the status is the monkey's own. A library passed in is borrowed and must outlive the
// call.
int runScenarios(int argc, const char* const* argv, const GameStarter& game, std::ostream& out,
                 std::ostream& err, const Library* library, const Extras& extras) {
    std::string problem;
    auto options = parseOptions(argc, argv, &problem);
    // Dropping the options while setting a problem sends this down the usage error path below;
    // with an empty problem it would pass for a request for help.
    if (options && ((options->check && !extras.checks) || (options->monkey && !extras.monkey)))
        options.reset(), problem = "this runner has no checks and no monkey";
    if (!options) {
        if (problem.empty()) {
            out << kUsage;
            return 0;
        }
        err << "kestrelmoor-scenario: " << problem << "\n" << kUsage;
        return 2;
    }

    // Every file parses before anything runs.
    std::vector<Script> scripts;
    bool syntaxErrors = false;
    // A bad file does not end the loop, so one run reports the first error of every bad file.
    for (auto& file : options->files) {
        auto text = readFile(file);
        if (!text) {
            err << "kestrelmoor-scenario: cannot read " << file << "\n";
            syntaxErrors = true;
            continue;
        }
        auto parsed = parseScript(*text, file);
        if (!parsed.script) {
            err << file << ":" << parsed.error.line << ": syntax error: " << parsed.error.message << "\n";
            syntaxErrors = true;
            continue;
        }
        scripts.push_back(std::move(*parsed.script));
    }
    if (syntaxErrors) return 2;

    // Declared outside the branch because `library` will point into it and the sessions use it
    // until the end of the function.
    std::optional<ContentLibrary> content;
    if (!library) {
        // --content matters only here: a library from the caller takes precedence. Without the
        // option, the folder is searched for starting from the program's own path.
        fs::path folder = options->content ? *options->content : findContentDir(executablePath(argv[0]));
        // The monkey's sessions are made of a library: its content is loaded whole.
        bool whole = options->fixture || options->monkey;
        // An empty set leaves nothing to be loaded on demand, which is how the whole content is
        // asked for.
        content.emplace(folder, whole ? std::set<std::string>{} : extras.onDemand);
        if (!content->faults().empty()) {
            err << "kestrelmoor-scenario: cannot load the content in " << folder.string() << ":\n";
            for (auto& fault : content->faults()) err << "  " << fault << "\n";
            return 2;
        }
    }
    GameStarter starter = options->fixture ? fixtureStarter() : game;
    if (content) library = &content->library();
    // Must come before the scenario loop, as the monkey has no scripts and would otherwise report
    // 0 passed, 0 failed.
    if (options->monkey) return extras.monkey(*library, starter, *options->monkey, out, err);

    int passed = 0, failed = 0;
    for (const Script& script : scripts) {
        Session session = content ? Session(*content, starter, options->store, out, options->trace)
                                  : Session(*library, starter, options->store, out, options->trace);
        // A new watch for each script, so that what one scenario left in the checks cannot fail
        // the next. Without --check the session gets a null watch.
        std::unique_ptr<Watch> checks = options->check ? extras.checks() : nullptr;
        session.setWatch(checks.get());
        Outcome outcome = session.run(script);
        // Taken after a failed run as well, to show where it stopped. A shot that cannot be
        // written is reported but leaves the result and the exit status alone.
        if (options->shot && !session.shot(*options->shot, &problem))
            err << script.file << ": no shot: " << problem << "\n";
        if (outcome.passed) {
            ++passed;
            out << "PASS " << script.file << "\n";
        } else {
            ++failed;
            out << "FAIL " << script.file << ":" << outcome.line << ": " << outcome.message << "\n";
        }
    }
    out << passed << " passed, " << failed << " failed\n";
    return failed ? 1 : 0;
}

}  // namespace km::scenario
