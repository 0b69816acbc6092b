// The page's probe: lets a test that drives the page by touch ask where things are and how the game
// stands, in the scenario language. Given one scenario line it answers, as JSON, where a `tap`, `press` or
// `drag` would put the finger (design coordinates), where the simulated ad's close button is (`close-ad`),
// whether an `until` or `expect` holds now, and what a `print` shows. It only reads: the input itself must
// come through the page.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace km::scenario {
class Game;
struct Expr;
}  // namespace km::scenario

namespace km {
class MainClass;
class Stage;
class Store;
class Lifecycle;

class Probe {
public:
    Probe(Stage& stage, MainClass& shell, Store& store, Lifecycle& lifecycle)
        : stage_(stage), shell_(shell), store_(store), lifecycle_(lifecycle) {}
    std::string answer(const std::string& line);

private:
    // The game's own answers, and the store's and the app's exit, which the page has too.
    std::optional<nlohmann::json> evaluate(scenario::Game& game, const scenario::Expr& e, std::string* why);

    Stage& stage_;
    MainClass& shell_;
    Store& store_;
    Lifecycle& lifecycle_;
};

}  // namespace km
