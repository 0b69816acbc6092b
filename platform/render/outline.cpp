#include "platform/render/outline.hpp"

#include <algorithm>
#include <cmath>

namespace km::render {

namespace {

// How far a flattened curve may stray from the true one, in device pixels.
constexpr double kTolerance = 0.2;

// Segments for an arc of `angle` radians and a radius of `radiusPx` device pixels.
int arcSegments(double radiusPx, double angle) {
    if (radiusPx <= kTolerance) return std::max(1, int(std::ceil(angle / (M_PI / 2))));
    double step = 2 * std::acos(1 - kTolerance / radiusPx);
    // Counted in doubles: a huge radius (a step of almost 0) takes the most segments.
    double n = std::ceil(angle / step);
    if (!(n < 256)) return 256;
    return std::max(1, int(n));
}

// Vertices of a flattened arc sit this much farther out than the radius, so that the chords cross the true
// curve: the polygon strays half as far and keeps the circle's area.
double arcRadiusFactor(int segments, double angle) {
    double c = std::cos(angle / segments / 2);
    return (1 + 1 / c) / 2;
}

double signedArea(const Contours& c, std::size_t i) {
    double a = 0;
    std::size_t s = c.start(i), e = c.end(i);
    for (std::size_t k = s; k < e; ++k) {
        Point p = c.points[k], q = c.points[k + 1 < e ? k + 1 : s];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// Gives the last contour the wanted orientation, so that parts of one stroke add up instead of cancelling.
void orientLast(Contours& c, bool positive) {
    std::size_t i = c.count() - 1;
    if ((signedArea(c, i) > 0) != positive)
        std::reverse(c.points.begin() + std::ptrdiff_t(c.start(i)), c.points.end());
}

void addEllipse(Contours& c, double cx, double cy, double rx, double ry, double ppu, bool positive) {
    int n = std::max(8, arcSegments(std::max(rx, ry) * ppu, 2 * M_PI));
    double f = arcRadiusFactor(n, 2 * M_PI);
    c.begin();
    for (int k = 0; k < n; ++k) {
        double t = 2 * M_PI * k / n;
        c.add({cx + f * rx * std::cos(t), cy + f * ry * std::sin(t)});
    }
    orientLast(c, positive);
}

// A rectangle whose corners are quarter circles of radius r (r = 0: sharp corners).
void addRoundRect(Contours& c, const Rect& r, double radius, double ppu, bool positive) {
    radius = std::clamp(radius, 0.0, std::min(r.w, r.h) / 2);
    c.begin();
    if (radius <= 0) {
        c.add({r.x, r.y}), c.add({r.right(), r.y}), c.add({r.right(), r.bottom()}), c.add({r.x, r.bottom()});
    } else {
        int n = arcSegments(radius * ppu, M_PI / 2);
        double f = arcRadiusFactor(n, M_PI / 2);
        const Point centres[4] = {{r.x + radius, r.y + radius},
                                  {r.right() - radius, r.y + radius},
                                  {r.right() - radius, r.bottom() - radius},
                                  {r.x + radius, r.bottom() - radius}};
        for (int corner = 0; corner < 4; ++corner) {
            double from = M_PI + corner * M_PI / 2;
            for (int k = 0; k <= n; ++k) {
                double t = from + (M_PI / 2) * k / n;
                // The ends of each corner stay on the straight sides.
                double rr = k == 0 || k == n ? radius : radius * f;
                c.add({centres[corner].x + rr * std::cos(t), centres[corner].y + rr * std::sin(t)});
            }
        }
    }
    orientLast(c, positive);
}

// A stroke along a polyline: one quad per segment and a disc at every vertex where the quads leave a gap
// worth drawing (every vertex of a sharp turn, the two ends of an open line as round caps).
void addPolylineStroke(Contours& c, std::vector<Point> pts, bool closed, double half, double ppu) {
    auto same = [](Point a, Point b) { return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9; };
    pts.erase(std::unique(pts.begin(), pts.end(), same), pts.end());
    if (closed && pts.size() > 1 && same(pts.front(), pts.back())) pts.pop_back();
    const std::size_t n = pts.size();
    if (n == 0) return;
    auto disc = [&](Point p) {
        c.begin();
        int k = std::max(6, arcSegments(half * ppu, 2 * M_PI));
        double r = half * arcRadiusFactor(k, 2 * M_PI);
        for (int i = 0; i < k; ++i) {
            double t = 2 * M_PI * i / k;
            c.add({p.x + r * std::cos(t), p.y + r * std::sin(t)});
        }
        orientLast(c, true);
    };
    if (n == 1) {
        disc(pts[0]);
        return;
    }
    std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        Point a = pts[i], b = pts[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        double nx = -dy / len * half, ny = dx / len * half;
        c.begin();
        c.add({a.x - nx, a.y - ny}), c.add({b.x - nx, b.y - ny}), c.add({b.x + nx, b.y + ny}),
            c.add({a.x + nx, a.y + ny});
        orientLast(c, true);
    }
    for (std::size_t i = 0; i < n; ++i) {
        bool end = !closed && (i == 0 || i == n - 1);
        if (!end) {
            Point prev = pts[(i + n - 1) % n], p = pts[i], next = pts[(i + 1) % n];
            double ux = p.x - prev.x, uy = p.y - prev.y, vx = next.x - p.x, vy = next.y - p.y;
            double turn = std::atan2(std::abs(ux * vy - uy * vx), ux * vx + uy * vy);
            if (half * ppu * turn < 0.1)
                continue;  // the wedge between the quads is thinner than a tenth of a pixel
        }
        disc(pts[i]);
    }
}

}  // namespace

void buildOutline(const Shape& s, double ppu, Outline& out) {
    out.fill.clear();
    out.stroke.clear();
    const bool fill = s.fill.kind != Fill::Kind::None;
    const double half = s.stroke.width / 2;
    const bool stroke = half > 0;
    const Rect& r = s.rect;
    switch (s.kind) {
        case Shape::Kind::Rect:
            if (fill) addRoundRect(out.fill, r, s.radius, ppu, true);
            if (stroke) {
                addRoundRect(out.stroke, r.inflated(half), s.radius > 0 ? s.radius + half : 0, ppu, true);
                if (r.w > 2 * half && r.h > 2 * half)
                    addRoundRect(out.stroke, r.inflated(-half), std::max(0.0, s.radius - half), ppu, false);
            }
            break;
        case Shape::Kind::Ellipse: {
            double cx = r.x + r.w / 2, cy = r.y + r.h / 2, rx = r.w / 2, ry = r.h / 2;
            if (fill && rx > 0 && ry > 0) addEllipse(out.fill, cx, cy, rx, ry, ppu, true);
            if (stroke) {
                addEllipse(out.stroke, cx, cy, rx + half, ry + half, ppu, true);
                if (rx > half && ry > half) addEllipse(out.stroke, cx, cy, rx - half, ry - half, ppu, false);
            }
            break;
        }
        case Shape::Kind::Polygon:
            if (fill && s.points.size() >= 3) {
                out.fill.begin();
                for (auto& p : s.points) out.fill.add(p);
            }
            if (stroke) addPolylineStroke(out.stroke, s.points, true, half, ppu);
            break;
        case Shape::Kind::Line:
            if (stroke) addPolylineStroke(out.stroke, s.points, false, half, ppu);
            break;
        case Shape::Kind::Path:
            for (auto& contour : s.contours) {
                if (fill && contour.size() >= 3) {
                    out.fill.begin();
                    for (auto& p : contour) out.fill.add(p);
                }
                if (stroke && !contour.empty()) {
                    Point a = contour.front(), b = contour.back();
                    bool closed =
                        contour.size() > 2 && std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9;
                    addPolylineStroke(out.stroke, contour, closed, half, ppu);
                }
            }
            break;
        case Shape::Kind::Text:
            break;
    }
}

}  // namespace km::render
