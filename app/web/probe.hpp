// The page's probe: lets a test that drives the page by touch ask where things are and how the game
// stands, in the scenario language. Given one scenario line it answers, as JSON, where a `tap`, `press` or
// `drag` would put the finger (design coordinates), where the simulated ad's close button is (`close-ad`),
// and whether an `until` or `expect` holds now. It only reads: the input itself must come through the page.
#pragma once

#include <string>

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
    Stage& stage_;
    MainClass& shell_;
    Store& store_;
    Lifecycle& lifecycle_;
};

}  // namespace km
