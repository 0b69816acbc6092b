// Pixel-level building blocks of the renderer: integer boxes, premultiplied canvases, exact-area coverage of
// polygons, paints, blending and box blurs. Everything here works in device pixels.
//
// [SECTION] boxes and canvases
// [SECTION] coverage: polygons with non-zero winding, exact area per pixel
// [SECTION] paints and blending
// [SECTION] alpha masks and blurs
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/display/geometry.hpp"

namespace km::render {

// [SECTION] boxes and canvases

// Half-open pixel box [x0, x1) x [y0, y1).
struct IntRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const IntRect&) const = default;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    IntRect intersected(const IntRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    IntRect inflated(int dx, int dy) const { return {x0 - dx, y0 - dy, x1 + dx, y1 + dy}; }
    IntRect translated(int dx, int dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
    // The pixels a real rectangle touches.
    static IntRect around(const Rect& r);
    // The pixels whose centres lie inside a real rectangle (a crisp cut, as a mask makes).
    static IntRect rounded(const Rect& r);
    // The pixels a real rectangle covers whole.
    static IntRect inside(const Rect& r);
};

// Premultiplied 0xAARRGGBB pixels of a device box; `pixels` may point into someone else's image.
struct Canvas {
    IntRect box;
    std::uint32_t* pixels = nullptr;
    std::uint32_t* row(int y) { return pixels + std::ptrdiff_t(y - box.y0) * box.width() - box.x0; }
    const std::uint32_t* row(int y) const {
        return pixels + std::ptrdiff_t(y - box.y0) * box.width() - box.x0;
    }
};

// [SECTION] coverage

// Collects polygon edges over a box and yields, row by row, how much of each pixel lies inside
// (non-zero winding: overlapping parts count once, opposite windings cut holes).
class Coverage {
public:
    // Only the pixels of `limits` (disjoint boxes, at most kMaxLimits; more are drawn as the box around
    // them) are collected and reported; their coverage is the same whatever the limits.
    static constexpr std::size_t kMaxLimits = 8;
    void reset(const IntRect& box, std::span<const IntRect> limits);
    void reset(const IntRect& box) { reset(box, {&box, 1}); }
    void addEdge(Point a, Point b);
    void addPolygon(const Point* points, std::size_t count);

    // row(y, x, count, cov): cov[i] in 0..255 is the coverage of pixel x + i. Rows without edges are skipped;
    // the collected edges are used up. During the call, rowX() and rowCount() give the whole row the part
    // belongs to (the part is less where the limit cuts the row).
    template <class RowFn>
    void sweep(RowFn&& row) {
        const int w = box_.width();
        for (int y = rowsFrom_; y < rowsTo_; ++y) {
            Row& r = rows_[std::size_t(y)];
            if (r.lo > r.hi) continue;
            std::int32_t* acc = &acc_[std::size_t(y - rowsFrom_) * stride_];
            // The cells of the limits on this row, from left to right.
            std::array<std::pair<int, int>, kMaxLimits> cuts;
            std::size_t n = 0;
            const int at = box_.y0 + y;
            for (std::size_t k = 0; k < limitCount_; ++k) {
                const IntRect& l = limits_[k];
                int a = std::max(0, l.x0 - box_.x0), b = std::min(w, l.x1 - box_.x0) - 1;
                if (at >= l.y0 && at < l.y1 && a <= b) cuts[n++] = {a, b};
            }
            for (std::size_t i = 1; i < n; ++i)
                for (std::size_t j = i; j > 0 && cuts[j] < cuts[j - 1]; --j) std::swap(cuts[j], cuts[j - 1]);
            rowX_ = box_.x0 + r.lo, rowCount_ = std::min(r.hi, w - 1) - r.lo + 1;
            auto report = [&](int from, int to) {
                for (std::size_t k = 0; k < n; ++k) {
                    int a = std::max(from, cuts[k].first), b = std::min(to, cuts[k].second);
                    if (a <= b) row(at, box_.x0 + a, b - a + 1, cov_.data() + a);
                }
            };
            const int left = n ? cuts[0].first : w, right = n ? cuts[n - 1].second : -1;
            if (r.spans > kSpans) {
                std::int32_t sum = 0;
                int from = std::max(r.lo, left), end = std::min(r.hi, right);
                // The running sum first, then the conversion in a loop of its own, which the compiler
                // vectorises.
                for (int x = r.lo; x <= end; ++x) acc[x] = sum += acc[x];
                for (int x = from; x <= end; ++x) cov_[std::size_t(x)] = toCoverage(acc[x]);
                std::fill(acc + r.lo, acc + r.hi + 1, 0);
                report(from, end);
            } else {
                sweepSpans(r, acc, left, right, report);
            }
            r = Row{};
        }
    }

    int rowX() const { return rowX_; }
    int rowCount() const { return rowCount_; }

private:
    static constexpr int kNoEdge = 1 << 30;
    static constexpr int kOneBits = 16;
    static constexpr std::int32_t kOne = 1 << kOneBits;  // full coverage in the fixed point of the buffer
    static constexpr int kSpans = 6;
    // The cells the edges touched in a row: all of them, and each edge's while they are few, so that the
    // sweep passes over the cells between edges (inside a rectangle, within a ring) as one run.
    struct Row {
        int lo = kNoEdge, hi = -1;
        int spans = 0;  // more than kSpans: too many to keep
        std::array<int, kSpans> from{}, to{};
    };
    static std::uint8_t toCoverage(std::int32_t v) {
        return std::uint8_t((std::min(std::abs(v), kOne) * 255 + kOne / 2) >> kOneBits);
    }
    void addLine(Point a, Point b);  // x already within [0, width]

    // The running sum over the touched cells only; between them it stays as it is. Cells of no coverage
    // are not reported, which paints nothing anyway.
    template <class Report>
    void sweepSpans(Row& r, std::int32_t* acc, int left, int right, Report&& report) {
        // Edges in order of their first cell, overlapping ones joined.
        for (int i = 1; i < r.spans; ++i)
            for (int j = i; j > 0 && r.from[std::size_t(j)] < r.from[std::size_t(j - 1)]; --j)
                std::swap(r.from[std::size_t(j)], r.from[std::size_t(j - 1)]),
                    std::swap(r.to[std::size_t(j)], r.to[std::size_t(j - 1)]);
        std::int32_t sum = 0;
        int pieceFrom = -1, pieceTo = -1;  // the run of cells reported next
        auto add = [&](int from, int to) {
            if (to < from) return;
            if (pieceFrom < 0) pieceFrom = from;
            pieceTo = to;
        };
        auto flush = [&] {
            if (pieceFrom >= 0) report(pieceFrom, pieceTo);
            pieceFrom = -1;
        };
        int done = r.lo - 1;  // the last cell summed
        for (int i = 0; i < r.spans;) {
            int a = r.from[std::size_t(i)], b = r.to[std::size_t(i)];
            for (++i; i < r.spans && r.from[std::size_t(i)] <= b + 1; ++i)
                b = std::max(b, r.to[std::size_t(i)]);
            if (a > done + 1) {  // cells between edges: the sum of the edges before them
                std::uint8_t c = toCoverage(sum);
                int from = std::max(done + 1, left), to = std::min(a - 1, right);
                if (c == 0) {
                    flush();
                } else if (from <= to) {
                    std::fill(cov_.begin() + from, cov_.begin() + to + 1, c);
                    add(from, to);
                }
            }
            int end = std::min(b, right);
            for (int x = a; x <= end; ++x) acc[x] = sum += acc[x];
            for (int x = std::max(a, left); x <= end; ++x) cov_[std::size_t(x)] = toCoverage(acc[x]);
            add(std::max(a, left), end);
            std::fill(acc + a, acc + b + 1, 0);
            done = b;
        }
        flush();
    }

    IntRect box_;
    std::array<IntRect, kMaxLimits> limits_;
    std::size_t limitCount_ = 0;
    int rowsFrom_ = 0, rowsTo_ = 0;  // the rows of the limits, counted from the top of the box
    int rowX_ = 0, rowCount_ = 0;
    std::size_t stride_ = 0;
    // Per pixel of the limits' rows, the change of the signed coverage from its left neighbour.
    std::vector<std::int32_t> acc_;
    std::vector<Row> rows_;
    std::vector<std::uint8_t> cov_;
};

// [SECTION] paints and blending

// Multiplies the four channels of a pixel by f / 255 (f in 0..255), rounded.
inline std::uint32_t scalePixel(std::uint32_t p, std::uint32_t f) {
    std::uint32_t rb = (p & 0x00ff00ffu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((p >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// From a to b by f / 255, all four channels rounded once (so a channel never passes the alpha).
inline std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    auto lanes = [&](std::uint32_t x, std::uint32_t y) {
        std::uint32_t v = x * (255 - f) + y * f + 0x00800080u;
        return (v + ((v >> 8) & 0x00ff00ffu)) >> 8 & 0x00ff00ffu;
    };
    return lanes(a & 0x00ff00ffu, b & 0x00ff00ffu) | lanes(a >> 8 & 0x00ff00ffu, b >> 8 & 0x00ff00ffu) << 8;
}

// Premultiplied source over destination.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    return src + scalePixel(dst, 255 - (src >> 24));
}

// 0xRRGGBBAA (the content's colours) times an alpha, to premultiplied 0xAARRGGBB.
std::uint32_t premultiply(std::uint32_t rgba, double alpha);
// Premultiplied 0xAARRGGBB to straight alpha.
std::uint32_t unpremultiply(std::uint32_t argb);

struct GradientStopRgba {
    double offset;
    std::uint32_t rgba;
};

// What fills the covered pixels: one colour or a gradient looked up along a parameter that is an affine
// function of the device position (linear: the x of `toGradient`; radial: the length of its x and y).
struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    std::uint32_t colour = 0;  // premultiplied
    Matrix toGradient;
    std::array<std::uint32_t, 256> ramp{};  // premultiplied colours along the gradient, 0 to 1
    bool opaque = false;                    // every colour of the ramp is

    static Paint solid(std::uint32_t premultiplied);
    // Stops sorted by offset; alpha multiplies every stop.
    static Paint gradient(Kind kind, const Matrix& deviceToGradient,
                          const std::vector<GradientStopRgba>& stops, double alpha);
};

// Paints a row of coverage values onto a canvas.
void blendRow(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov);
// Where a gradient's stepping along a row got to, so that the next part of the same row goes on from there.
struct GradientCursor {
    int y = -(1 << 30), x = 0;
    float u = 0, v = 0;
};
// The same for a part of a row of `rowCount` pixels from `rowX`: a gradient steps along from the row's start
// (or from where `cursor` got to on it), so that the part has the colours it has when the whole row is
// painted.
void blendRow(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov, int rowX,
              int rowCount, GradientCursor* cursor = nullptr);
// The same one pixel at a time, as where SSE2 is missing (where blendRow is this): blendRow blends four
// pixels at a time with the same arithmetic, and must give the same picture.
void blendRowOneAtATime(Canvas& canvas, const Paint& paint, int y, int x, int count, const std::uint8_t* cov,
                        int rowX, int rowCount, GradientCursor* cursor = nullptr);
// Composites a premultiplied layer over a canvas, times `alpha` (0..255), inside `box`.
void blendLayer(Canvas& canvas, const Canvas& layer, std::uint32_t alpha, const IntRect& box);

// [SECTION] alpha masks and blurs

// A float alpha plane over a box; values outside it read as `outside`.
struct AlphaMask {
    IntRect box;
    std::vector<float> a;
    std::vector<float> scratch[3];  // kept for the blurs, which would otherwise allocate every time
    void reset(const IntRect& b) {
        box = b;
        a.assign(std::size_t(std::max(0, b.width())) * std::max(0, b.height()), 0.0f);
    }
    float* row(int y) { return a.data() + std::size_t(y - box.y0) * box.width() - box.x0; }
    // Adds a coverage row as "union": m + c (1 - m).
    void addRow(int y, int x, int count, const std::uint8_t* cov);
};

// Box blurs of width wx by wy pixels (real widths: the end taps weigh their fraction), repeated `passes`
// times. Samples beyond the mask read as `outside`.
void boxBlur(AlphaMask& mask, double wx, double wy, int passes, float outside);

// How far `passes` box blurs of width w reach beyond the blurred shape.
inline int blurReach(double w, int passes) {
    return w <= 1 ? 0 : int(std::ceil(w / 2)) * passes + 1;
}

}  // namespace km::render
