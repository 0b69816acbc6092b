// Builds tiny symbol libraries in code, for tests of the display model that must not depend on the loader.
#pragma once

#include <string>
#include <vector>

#include "platform/display/symbol.hpp"

namespace km::test {

// Puts shapes, placements and symbols together by filling their fields directly. `box` makes a
// shape for `graphic`, which like `instance` returns a placement with a single keyframe at its
// first frame. A SymbolBuilder stacks such placements in the order of the `layer` calls.
inline Shape box(double x, double y, double w, double h) {
    Shape s;
    s.kind = Shape::Kind::Rect;
    s.rect = {x, y, w, h};
    s.fill.kind = Fill::Kind::Solid;
    return s;
}

inline Placement graphic(std::vector<Shape> shapes, int first = 1, int last = 1) {
    Placement p;
    p.shapes = std::move(shapes);
    p.first = first, p.last = last;
    p.keys = {Keyframe{}};
    p.keys[0].frame = first;
    return p;
}

inline Placement instance(std::string name, std::string symbol, int first, int last, double x = 0, double y = 0) {
    Placement p;
    p.name = std::move(name);
    p.symbol = std::move(symbol);
    p.first = first, p.last = last;
    Keyframe k;
    k.frame = first, k.x = x, k.y = y;
    p.keys = {k};
    return p;
}

struct SymbolBuilder {
    Symbol s;
    SymbolBuilder(Library& lib, std::string name, int frames) : lib_(lib) {
        s.name = std::move(name);
        s.frames = frames;
    }
    SymbolBuilder& label(std::string l, int f) {
        s.labels[std::move(l)] = f;
        return *this;
    }
    SymbolBuilder& stopAt(int f) {
        s.stops.insert(f);
        return *this;
    }
    SymbolBuilder& layer(Placement p) {
        s.layers.push_back(std::move(p));
        return *this;
    }
    // Only here does the symbol enter the library, replacing one of the same name. std::move is
    // just a cast, so `s.name` is still intact when it is read as the key.
    ~SymbolBuilder() { lib_.symbols[s.name] = std::move(s); }

private:
    Library& lib_;
};

}  // namespace km::test
