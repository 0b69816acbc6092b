// The page's probe: lets a test that drives the page by touch ask where things are and how the game
// stands, in the scenario language. Given one scenario line it answers, as JSON, where a `tap`, `press` or
// `drag` would put the finger (design coordinates), where the simulated ad's close button is (`close-ad`),
// whether an `until` or `expect` holds now, and what a `print` shows ({"unsupported": true} for what only
// the headless runner knows). It only reads: the input itself must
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
class Game;
class Stage;
class Store;
class Lifecycle;
class SimulatedAds;

class Probe {
public:
    Probe(Stage& stage, Game& game, Store& store, Lifecycle& lifecycle, SimulatedAds& ads)
        : stage_(stage), game_(game), store_(store), lifecycle_(lifecycle), ads_(ads) {}
    std::string answer(const std::string& line);

private:
    // The game's own answers, and those of the store, the ads and the app's exit, which the page has too.
    // The sounds played and the links opened are the browser's: those are unsupported.
    std::optional<nlohmann::json> evaluate(scenario::Game& game, const scenario::Expr& e, std::string* why);
    static bool answers(const scenario::Expr& e);

    Stage& stage_;
    Game& game_;
    Store& store_;
    Lifecycle& lifecycle_;
    SimulatedAds& ads_;
};

}  // namespace km
