/*
 * Turns colour text into a packed number and works out the box that a shape covers.
 */
#include "platform/display/symbol.hpp"

#include <charconv>

namespace km {

std::optional<Rgba> parseColour(std::string_view text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    Rgba v = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), v, 16);
    // Refuses text with a character that is not a hex digit, such as "#12x456", where parsing
    // stops early.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Six digits get full alpha added: "#ff8000" becomes 0xff8000ff.
    return text.size() == 7 ? v << 8 | 0xff : v;
}

std::optional<Rect> shapeBounds(const Shape& s) {
    // Half of the stroke lies outside the outline, so a width of 4 adds 2 on each side.
    double half = s.stroke.width / 2;
    switch (s.kind) {
        case Shape::Kind::Rect:
        case Shape::Kind::Ellipse:
        case Shape::Kind::Text:
            return s.rect.inflated(half);
        case Shape::Kind::Polygon:
        case Shape::Kind::Line:
        case Shape::Kind::Path:
            break;
    }
    std::optional<Rect> box;
    // The first point starts the box with zero size, and later points widen it.
    auto add = [&](Point p) { box = box ? box->united({p.x, p.y, 0, 0}) : Rect{p.x, p.y, 0, 0}; };
    for (auto& p : s.points) add(p);
    for (auto& c : s.contours)
        for (auto& p : c) add(p);
    if (box) *box = box->inflated(half);
    return box;
}

}  // namespace km
