#include "platform/host/scene_signature.hpp"

#include <string_view>

#include "platform/display/stage.hpp"

namespace km {
namespace {

// FNV-1a over the values, fed one by one.
struct Digest {
    std::uint64_t h = 14695981039346656037ull;
    void bytes(const void* data, size_t n) {
        auto p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    void add(std::uint64_t v) { bytes(&v, sizeof v); }
    void add(double v) { bytes(&v, sizeof v); }
    void add(const void* p) { add(std::uint64_t(reinterpret_cast<std::uintptr_t>(p))); }
    void add(std::string_view s) {
        add(std::uint64_t(s.size()));
        bytes(s.data(), s.size());
    }
};

void walk(const Clip& c, Digest& d) {
    // Identity of the object and of its content: a clip replaced by another of the same look still counts
    // as a change, which only costs one frame.
    d.add(static_cast<const void*>(&c));
    d.add(std::uint64_t(c.visible()));
    if (!c.visible()) return;
    d.add(c.x()), d.add(c.y()), d.add(c.scaleX()), d.add(c.scaleY()), d.add(c.rotation()), d.add(c.alpha());
    d.add(std::uint64_t(c.currentFrame()));
    d.add(static_cast<const void*>(c.shapes()));
    if (const TextField* t = c.textField()) {
        d.add(t->text), d.add(t->box.x), d.add(t->box.y), d.add(t->box.w), d.add(t->box.h);
    }
    if (const auto& m = c.mask()) d.add(m->x), d.add(m->y), d.add(m->w), d.add(m->h);
    for (const Glow& g : c.filters()) {
        d.add(std::uint64_t(g.colour)), d.add(g.alpha), d.add(g.blurX), d.add(g.blurY), d.add(g.strength);
        d.add(std::uint64_t(g.quality) << 2 | std::uint64_t(g.inner) << 1 | std::uint64_t(g.knockout));
    }
    d.add(std::uint64_t(c.numChildren()));
    for (const auto& child : c.children()) walk(*child, d);
}

}  // namespace

std::uint64_t sceneSignature(const Clip& root) {
    Digest d;
    d.add(static_cast<const void*>(root.stage().pressedButton()));  // a held button is drawn pressed
    walk(root, d);
    return d.h;
}

}  // namespace km
