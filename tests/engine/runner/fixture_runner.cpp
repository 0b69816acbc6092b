// kestrelmoor-fixture-scenario: the scenario runner on the fixture level. The shell runs as in the game; its
// level 1 is the fixture level, on the game's content with the fixture's.
//
//   kestrelmoor-fixture-scenario [--trace] FILE...
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/main_class.hpp"
#include "tests/engine/fixture/fixture_level.hpp"
#include "tests/engine/fixture/fixture_library.hpp"
#include "tools/scenario/game.hpp"
#include "tools/scenario/script.hpp"
#include "tools/scenario/session.hpp"

namespace km::scenario {
namespace {

class FixtureLevelGame : public Game {
public:
    explicit FixtureLevelGame(World& world) : shell_(world.stage, world.services, test::makeFixtureLevel) {
        shell_.start();
    }
    ClipPtr mainTimeline() override { return shell_.GAME_MC; }
    std::optional<nlohmann::json> shellField(std::string_view name) const override {
        return shell_.field(name);
    }
    std::optional<nlohmann::json> levelField(std::string_view name) const override {
        LevelController* level = shell_.runningLevel();
        return level ? level->field(name) : std::nullopt;
    }
    ClipPtr levelClip() const override { return shell_.level(1) ? shell_.GAME_MC_SUB_LEVEL1 : nullptr; }
    ClipPtr roomClip() const override {
        auto* level = dynamic_cast<LevelEngine*>(shell_.level(1));
        return level && level->GAME_LEVEL->currentFrame() >= 2
                   ? level->GAME_LEVEL->child("Clip" + std::to_string(level->currentRoom()))
                   : nullptr;
    }

private:
    MainClass shell_;
};

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace
}  // namespace km::scenario

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace km::scenario;
    bool trace = false;
    std::vector<Script> scripts;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--trace") {
            trace = true;
            continue;
        }
        auto text = readFile(a);
        auto parsed = text ? parseScript(*text, a) : ParseResult{};
        if (!parsed.script) {
            std::cerr << a << ":" << parsed.error.line << ": "
                      << (text ? parsed.error.message : "cannot read") << "\n";
            return 2;
        }
        scripts.push_back(std::move(*parsed.script));
    }
    std::string error;
    km::Library library = km::test::fixtureLibrary(&error);
    if (!error.empty()) {
        std::cerr << "kestrelmoor-fixture-scenario: " << error << "\n";
        return 2;
    }
    GameStarter starter = [](World& world) { return std::make_unique<FixtureLevelGame>(world); };
    int failed = 0;
    for (const Script& script : scripts) {
        fs::path store =
            fs::temp_directory_path() / ("kestrelmoor-fixture-scenario-" + std::to_string(::getpid()));
        fs::remove_all(store);
        Outcome outcome = Session(library, starter, store, std::cout, trace).run(script);
        fs::remove_all(store);
        if (outcome.passed) {
            std::cout << "PASS " << script.file << "\n";
        } else {
            ++failed;
            std::cout << "FAIL " << script.file << ":" << outcome.line << ": " << outcome.message << "\n";
        }
    }
    return failed ? 1 : 0;
}
