// The outlines of vector shapes as closed polygons in the shape's own coordinates: what the fill covers and
// what the stroke covers (rings for rectangles and ellipses, segment quads with round joins and caps for
// polylines). Curves are cut finely enough for the scale they are drawn at.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/geometry.hpp"
#include "platform/display/symbol.hpp"

namespace km::render {

// Closed contours kept in one array.
struct Contours {
    std::vector<Point> points;
    std::vector<std::uint32_t> starts;  // first point of each contour

    void clear() { points.clear(), starts.clear(); }
    void begin() { starts.push_back(std::uint32_t(points.size())); }
    void add(Point p) { points.push_back(p); }
    std::size_t count() const { return starts.size(); }
    std::size_t start(std::size_t i) const { return starts[i]; }
    std::size_t end(std::size_t i) const { return i + 1 < starts.size() ? starts[i + 1] : points.size(); }
    bool empty() const { return points.empty(); }
};

struct Outline {
    Contours fill;
    Contours stroke;
};

// The outline of a shape drawn at `pixelsPerUnit` device pixels per unit of its coordinates. Text shapes have
// no outline.
void buildOutline(const Shape& shape, double pixelsPerUnit, Outline& out);

}  // namespace km::render
